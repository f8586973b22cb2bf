#!/usr/bin/env python3
"""Writes the committed seed corpus of every fuzz target into fuzz/corpus/<target>/.

Each seed is small and reaches one main path of its parser. Run it again after changing a format; the fuzz
script runs the targets from these folders and never writes into them."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FORMAT_TAG, DATA_TAG = 0xFA, 0x55


def awc(streams, flags=0, version=1):
    """streams: list of (id, [(tag, size, payload or None)]); chunks are laid out after the tables."""
    count = len(streams)
    head = b"ADAT" + struct.pack("<HHII", version, flags, count, 0)
    table = b"\0\0" * count if flags & 1 else b""
    total_chunks = sum(len(chunks) for _, chunks in streams)
    position = len(head) + len(table) + 4 * count + 8 * total_chunks
    infos, descriptors, body = b"", b"", b""
    for stream_id, chunks in streams:
        infos += struct.pack("<I", (stream_id & 0x1FFFFFFF) | (len(chunks) << 29))
        for tag, size, payload in chunks:
            descriptors += struct.pack("<Q", position | (size << 28) | (tag << 56))
            content = (payload or b"").ljust(size, b"\x07")
            body += content
            position += size
    return head + table + infos + descriptors + body


def sound(stream_id=1, samples=48000, rate=48000, data=200):
    fmt = struct.pack("<IiH", samples, 0, rate)
    return awc([(stream_id, [(FORMAT_TAG, 24, fmt), (DATA_TAG, data, None)])])


def block_pad(data, size=512):
    return data + b"\xAA" * ((-len(data)) % size)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode())


def awc_seeds():
    write("awc_fuzz", "sound", sound())
    write("awc_fuzz", "two_streams_table", awc([(5, [(DATA_TAG, 40, None)]), (6, [(FORMAT_TAG, 30, None)])], flags=1))
    write("awc_fuzz", "trailing_byte", sound() + b"\0")
    write("awc_fuzz", "cut_short", sound()[:-10])
    write("awc_fuzz", "version_two", awc([(1, [(DATA_TAG, 10, None)])], version=2))
    write("awc_fuzz", "not_awc", b"RIFF....WAVEfmt ")


def crafted_block(shape):
    """One 512-byte block of an archive crafted against a header reader that reads whole tables at every boundary:
    a header at the block's start whose tables run over many later blocks, rejected only at their end (the same
    shapes as tests/support/crafted_awc.h, which says more).

    long_stream_table: 100000 streams; the first descriptor, at byte 144 of a block, ends past any archive.
    odd_streams: flags bit 0 and 65537 streams (info words at 2 modulo 4); the first descriptor, at byte 22 of a
      block, ends past any archive.
    zero_descriptors: 3844 streams over 30 later headers, whose 60 chunks' descriptors are all zero."""
    past_any_end = struct.pack("<Q", 0x00FFFFFFFFFFFFFF)
    block = bytearray(512)
    if shape == "long_stream_table":
        block[0:16] = b"ADAT" + struct.pack("<HHII", 1, 0, 100000, 0)
        block[144:152] = past_any_end
    elif shape == "odd_streams":
        block[0:16] = b"ADAT" + struct.pack("<HHII", 1, 1, 65537, 0)
        block[22:30] = past_any_end
    else:
        block[0:16] = b"ADAT" + struct.pack("<HHII", 1, 0, 3844, 0)
    return bytes(block)


def crafted_archive(shape, size):
    return crafted_block(shape) * (size // 512)


CRAFTED_SHAPES = ("long_stream_table", "odd_streams", "zero_descriptors")

OVERLAP_CLUSTER_HEADERS, OVERLAP_LAST_ID = 781, 0x1234567


def overlapping_cluster():
    """Headers at 781 successive boundaries whose stream tables all end at the same byte: each is a container whose
    table holds the cluster's later headers (each announcing two chunks) and a last word announcing one; their
    descriptors after the tables end at byte 528 of each container (as tests/support/crafted_awc.h makes them).
    A scan that copies every container's ids holds about 156 MB for these 403 KiB."""
    table_end = 16 + 4 * 100000
    descriptors = 2 * (OVERLAP_CLUSTER_HEADERS - 1) + 1
    cluster = bytearray(table_end + 8 * descriptors)
    for k in range(OVERLAP_CLUSTER_HEADERS):
        cluster[512 * k:512 * k + 16] = b"ADAT" + struct.pack("<HHII", 1, 0, (table_end - 512 * k - 16) // 4, 0)
    cluster[table_end - 4:table_end] = struct.pack("<I", 1 << 29 | OVERLAP_LAST_ID)
    descriptor = lambda tag, offset, size: struct.pack("<Q", offset | size << 28 | tag << 56)
    cluster[table_end:table_end + 8] = descriptor(FORMAT_TAG, 16, 24)
    cluster[table_end + 8:] = descriptor(DATA_TAG, 16, 512) * (descriptors - 1)
    return bytes(cluster) + bytes((-len(cluster)) % 512)


def overlapping_tables(clusters):
    """One honest container, then the clusters: about 1.6 MB of them for four."""
    return block_pad(sound(99)) + overlapping_cluster() * clusters


def nested_seeds():
    """Input: fill (3 bytes), replacement size (3 bytes), blocks before the old container (1 byte), then the bytes
    before it, the replacement, the old container's bytes and what follows."""
    inner = awc([(4, [(DATA_TAG, 100, None)])])
    outer = bytearray(awc([(9, [(DATA_TAG, 1200, None)])]))
    outer[512:512 + len(inner)] = inner
    plain = awc([(9, [(DATA_TAG, 272, None)])])
    sizes = lambda fill, size, blocks=0: struct.pack("<I", fill)[:3] + struct.pack("<I", size)[:3] + bytes([blocks])
    write("nested_container_fuzz", "nested_at_512",
          sizes(64, len(outer)) + bytes(outer) + awc([(8, [(DATA_TAG, len(outer) + 36, None)])]) + b"\x11" * 64)
    write("nested_container_fuzz", "plain", sizes(0, 300) + plain + plain + b"\x22" * 16)
    reaching = bytearray(awc([(9, [(DATA_TAG, 1000, None)])]))
    reaching[512:540] = awc([(4, [(DATA_TAG, 1500, None)])])[:28]
    write("nested_container_fuzz", "reaching_past",
          sizes(8, len(reaching)) + bytes(reaching) + bytes(len(reaching) + 8) + b"\0" * 1200)
    # A header one block before the old container whose 160 stream info words run into it: the replacement's
    # bytes decide whether it is a container.
    before = (b"ADAT" + struct.pack("<HHII", 1, 0, 160, 0)).ljust(512, b"\0")
    slot = bytearray(awc([(7, [(DATA_TAG, 1024, None)])]))
    slot[28:] = bytes(len(slot) - 28)
    completed = bytearray(slot)
    completed[144:152] = struct.pack("<Q", 100 << 28)
    write("nested_container_fuzz", "reaching_in_from_before",
          sizes(0, len(slot), 2) + bytes(512) + before + bytes(completed) + bytes(slot) + bytes(4096))
    # Hostile headers at every boundary of a replacement of 512 KiB.
    crafted = crafted_archive("long_stream_table", 512 * 1024)
    write("nested_container_fuzz", "crafted_long_stream_table", sizes(0, len(crafted)) + crafted)
    # The honest container written again, in front of four clusters of overlapping containers.
    overlapping = overlapping_tables(4)
    honest = block_pad(sound(99))
    write("nested_container_fuzz", "overlapping_tables",
          sizes(len(honest) - len(sound(99)), len(sound(99))) + sound(99, samples=24000) + overlapping)
    # A write into the sixth container of the first cluster (528 bytes, whose fill reaches the next header), with
    # the five before it reaching into it and three more clusters behind.
    cluster = overlapping_cluster()
    slot = 5 * 512
    write("nested_container_fuzz", "overlapping_cluster_slot",
          sizes(528 - len(sound(5)), len(sound(5)), 6) + honest + cluster[:slot] + sound(5) + cluster[slot:] +
          cluster * 3)


def scan_seeds():
    archive = block_pad(b"\x13" * 100)
    archive += block_pad(sound(70))
    archive += block_pad(awc([(71, [(DATA_TAG, 700, None)])]))
    archive += block_pad(b"ADAT\x02\x00" + b"\0" * 40)
    archive += awc([(72, [(DATA_TAG, 30, None)])])
    write("scan_fuzz", "three_containers", archive)
    write("scan_fuzz", "sixteen_bytes", b"ADAT\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00")
    # Big enough that reading each candidate's tables whole takes seconds; small enough for the repository.
    for shape in CRAFTED_SHAPES:
        write("scan_fuzz", "crafted_" + shape, crafted_archive(shape, 640 * 1024))
    write("scan_fuzz", "overlapping_tables", overlapping_tables(4))


def settings_seeds():
    digest = "sha256:" + "ab" * 32
    write("settings_fuzz", "full", '{\n  "gameFolder": "C:\\\\Games\\\\GTAV",\n  "language": "sv",\n  "port": 51234,\n'
          f'  "tokens": [\n    "{digest}"\n  ]\n}}')
    write("settings_fuzz", "bom_crlf", '\ufeff{"language":"en",\r\n"theme":"dark"}')
    write("settings_fuzz", "clear_token", '{"tokens":["' + "0123456789abcdef" * 4 + '"]}')
    write("settings_fuzz", "duplicate_key", '{"port":1,"port":2}')
    write("settings_fuzz", "array", '[]')


def journal_seeds():
    lines = [
        '{"time":"2026-01-02T03:04:05Z","kind":"original","archive":"RESIDENT.rpf","bytes":1000,'
        '"backup":"/x/RESIDENT.rpf.klangbro-original","by":"site"}',
        '{"time":"2026-01-02T03:04:06Z","kind":"patch","archive":"RESIDENT.rpf","index":3,"file":"a.awc",'
        '"bytes":500,"backup":"/x/b","by":"site"}',
        '{"time":"2026-01-02T03:04:07Z","kind":"restore","archive":"WEAPONS_PLAYER.rpf","by":"app"}',
    ]
    write("journal_fuzz", "three_entries", "\n".join(lines) + "\n")
    write("journal_fuzz", "cut_line", lines[0] + "\n" + lines[1][:40])
    write("journal_fuzz", "not_json", "hello\n{}\n[1,2]\n")


def library_seeds():
    write("library_folders_fuzz", "two_libraries",
          '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"C:\\\\Program Files (x86)\\\\Steam"\n\t}\n'
          '\t"1"\n\t{\n\t\t"path"\t\t"/home/user/.local/share/Steam"\n\t}\n}\n')
    write("library_folders_fuzz", "odd_lines", '"path"\n"path" "\n  "path"   "x"  \n')


def launcher_seeds():
    game = "9d2d0eb64d5c44529cece33fe2a46482"
    write("launcher_files_fuzz", "epic_manifest",
          '{"FormatVersion": 0, "bIsIncompleteInstall": false, "DisplayName": "Grand Theft Auto V", '
          '"InstallLocation": "D:\\\\Games\\\\GTAV", "AppName": "%s", "MainGameAppName": "%s"}' % (game, game))
    write("launcher_files_fuzz", "heroic_installed",
          '{"%s": {"app_name": "%s", "install_path": "/home/p/Games/Heroic/GTAV", "title": "Grand Theft Auto V", '
          '"is_dlc": false}, "x": {"install_path": "/x", "title": "GTA 5: add-on", "is_dlc": true}}' % (game, game))


def bridge_seeds():
    for name, text in [("status", "GET\n/status"), ("container", "GET\n/containers/Resident.RPF/12?x=1"),
                       ("escaped", "PUT\n/containers/weapons%5Fplayer/%31%ff"), ("restore", "POST\n/restore/%E2%82%AC")]:
        write("route_path_fuzz", name, text)
    for name, text in [("origin", "https://klangbro.se"), ("local", "http://localhost:5173"),
                       ("bearer", "Bearer " + "ab" * 32 + "  "), ("host", "127.0.0.1:4321"),
                       ("json_type", "application/vnd.site+json; charset=utf-8")]:
        write("guards_fuzz", name, struct.pack("<H", 4321) + text.encode())
    for name, text in [("code", '{"code":"ABC234"}'), ("number", '{"code":123}'), ("twice", '{"code":"A","code":"B"}'),
                       ("broken", '{"code":')]:
        write("pair_body_fuzz", name, text)
    token = "0123456789abcdef" * 4
    heads = {
        "status": "GET /status HTTP/1.1\r\nHost: 127.0.0.1:4321\r\nOrigin: https://klangbro.se\r\n\r\n",
        "pair": "POST /pair HTTP/1.1\r\nHost: localhost:4321\r\nContent-Type: application/json\r\n"
                "Content-Length: 2000\r\n\r\n",
        "put": f"PUT /containers/resident/1 HTTP/1.1\r\nAuthorization: Bearer {token}\r\nContent-Length: 10\r\n\r\n",
        "rebinding": "GET /status HTTP/1.1\r\nHost: attacker.example:4321\r\n\r\n",
        "framing": "POST /pair HTTP/1.1\r\nTransfer-Encoding: gzip\r\nContent-Length: 5\r\n\r\n",
        "preflight": "OPTIONS /log HTTP/1.1\r\nOrigin: http://127.0.0.1:8080\r\n\r\n",
    }
    for name, text in heads.items():
        write("request_head_fuzz", name, text)


if __name__ == "__main__":
    awc_seeds()
    nested_seeds()
    scan_seeds()
    settings_seeds()
    journal_seeds()
    library_seeds()
    launcher_seeds()
    bridge_seeds()
