// The text module: start language, number formats, plural rules, log phrases, failure texts, versions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DOWNLOAD_URL,
  NAMES,
  TEXTS,
  UPDATE_URL,
  failureParts,
  failureText,
  isNewer,
  oneDecimal,
  startLanguage,
  systemOf,
  textsFor,
  wholeKilobytes,
} from '../../page/text.js';

const { sv, en } = TEXTS;

test('start language: a stored sv or en wins, otherwise the system tag decides', () => {
  const cases = [
    // stored, system tag, expected
    ['sv', 'en-US', 'sv'],
    ['en', 'sv-SE', 'en'],
    [null, 'sv-FI', 'sv'],
    [undefined, 'SV', 'sv'],
    ['EN', 'sv-SE', 'sv'],
    ['EN', 'en-GB', 'en'],
    ['de', 'de-DE', 'en'],
    [null, '', 'en'],
    [null, undefined, 'en'],
    [null, 'fi-SV', 'en'],
  ];
  for (const [stored, tag, expected] of cases) {
    assert.equal(startLanguage(stored, tag), expected, `stored ${stored}, system ${tag}`);
  }
});

test('one decimal always shows its digit, with a comma in Swedish', () => {
  const cases = [
    // value, sv, en
    [2, '2,0', '2.0'],
    [0, '0,0', '0.0'],
    [1.25, '1,3', '1.3'],
    [1.45, '1,5', '1.5'],
    [0.04, '0,0', '0.0'],
    [59.96, '60,0', '60.0'],
    [123.456, '123,5', '123.5'],
  ];
  for (const [value, inSwedish, inEnglish] of cases) {
    assert.equal(oneDecimal(value, 'sv'), inSwedish, `sv ${value}`);
    assert.equal(oneDecimal(value, 'en'), inEnglish, `en ${value}`);
  }
});

test('seconds and sample rates are written with one decimal per language', () => {
  assert.equal(sv.containers.seconds(2), '2,0 s');
  assert.equal(en.containers.seconds(2), '2.0 s');
  assert.equal(sv.containers.rate(44100), '44,1 kHz');
  assert.equal(en.containers.rate(44100), '44.1 kHz');
  assert.equal(en.containers.rate(32000), '32.0 kHz');
});

test('kilobytes are whole, halves rounded up', () => {
  const cases = [[0, 0], [511, 0], [512, 1], [1535, 1], [1536, 2], [1024 * 1024, 1024], [2559, 2], [2560, 3]];
  for (const [bytes, kilobytes] of cases) assert.equal(wholeKilobytes(bytes), kilobytes, `${bytes} bytes`);
  assert.equal(sv.containers.bytes(1536), '2 kB');
  assert.equal(en.containers.bytes(511), '0 kB');
});

test('plural rules: only 1 is singular, and no paired site has its own text', () => {
  const cases = [
    [sv.pairing.paired, 0, 'Ingen sida parkopplad'],
    [sv.pairing.paired, 1, '1 sida parkopplad'],
    [sv.pairing.paired, 2, '2 sidor parkopplade'],
    [en.pairing.paired, 0, 'No site paired'],
    [en.pairing.paired, 1, '1 site paired'],
    [en.pairing.paired, 12, '12 sites paired'],
    [sv.archives.backups, 0, '0 säkerhetskopior'],
    [sv.archives.backups, 1, '1 säkerhetskopia'],
    [en.archives.backups, 1, '1 backup'],
    [en.archives.backups, 10, '10 backups'],
    [sv.containers.sounds, 1, '1 ljud'],
    [sv.containers.sounds, 3, '3 ljud'],
    [en.containers.sounds, 1, '1 sound'],
    [en.containers.sounds, 0, '0 sounds'],
  ];
  for (const [phrase, n, expected] of cases) assert.equal(phrase(n), expected);
});

test('log phrases name the file, or the container number when the file is unknown', () => {
  const patch = { kind: 'patch', archive: 'RESIDENT.rpf', index: 7, bytes: 1536, by: 'site' };
  assert.equal(sv.log.kinds.patch(patch), 'fil 7 skrevs in i RESIDENT.rpf (2 kB)');
  assert.equal(en.log.kinds.patch(patch), 'file 7 written into RESIDENT.rpf (2 kB)');
  const named = { ...patch, file: 'ptl_pistol', bytes: 511 };
  assert.equal(sv.log.kinds.patch(named), 'ptl_pistol skrevs in i RESIDENT.rpf (0 kB)');
  const withoutBytes = { kind: 'patch', archive: 'RESIDENT.rpf', index: 0, by: 'site' };
  assert.equal(en.log.kinds.patch(withoutBytes), 'file 0 written into RESIDENT.rpf (0 kB)');

  const original = { kind: 'original', archive: 'WEAPONS_PLAYER.rpf', by: 'site' };
  assert.equal(sv.log.kinds.original(original), 'Originalkopia av WEAPONS_PLAYER.rpf togs');
  assert.equal(en.log.kinds.original(original), 'Original copy of WEAPONS_PLAYER.rpf taken');
  const restore = { kind: 'restore', archive: 'RESIDENT.rpf', by: 'app' };
  assert.equal(sv.log.kinds.restore(restore), 'RESIDENT.rpf återställdes till originalet');
  assert.equal(en.log.kinds.restore(restore), 'RESIDENT.rpf restored to the original');
  assert.equal(en.log.kinds.restore({ ...restore, was: 'missing' }),
    'RESIDENT.rpf put back from its original copy (the archive was missing)');
  assert.equal(sv.log.kinds.restore({ ...restore, was: 'replaced' }),
    'RESIDENT.rpf återställdes till originalet över en uppdatering');
});

test('newer version: first three numbers compared as numbers, the rest ignored', () => {
  const cases = [
    // a, b, a is newer than b
    ['0.1.1', '0.1.0', true],
    ['0.1.0', '0.1.0', false],
    ['0.1', '0.1.0', false],
    ['0.0.9', '0.1.0', false],
    ['0.2-beta', '0.1.0', true],
    ['0.10.0', '0.9.0', true],
    ['1', '0.9.9', true],
    ['0.1.0.9', '0.1.0', false],
    ['v2.0.0', '0.1.0', false],
    ['', '0.0.0', false],
    ['0.1.0', '', true],
    ['00.01.002', '0.1.1', true],
    ['123456789012345678901.0.1', '123456789012345678901.0.0', true],
  ];
  for (const [a, b, expected] of cases) assert.equal(isNewer(a, b), expected, `${a} against ${b}`);
});

test('failure text: own text for a known code, else the message, else the value as text', () => {
  const tampered = { code: 'ORIGINAL_TAMPERED', message: 'the original copy no longer hashes as recorded' };
  assert.equal(failureText(sv, tampered), 'Originalkopian stämmer inte längre med sin hash och lades inte tillbaka.');
  assert.equal(failureText(en, tampered), 'The original copy no longer matches its hash and was not put back.');
  for (const code of ['ARCHIVE_REPLACED', 'PARTLY_WRITTEN']) {
    for (const t of [sv, en]) assert.equal(failureText(t, { code, message: 'the message' }), t.errors[code], code);
  }
  assert.match(failureText(en, { code: 'ARCHIVE_REPLACED', message: '' }), /game update/);
  assert.match(failureText(sv, { code: 'PARTLY_WRITTEN', message: '' }), /återställ/);
  assert.equal(failureText(en, { code: 'TOO_LONG', message: 'the replacement is 10 bytes', extra: 1, max: 9 }),
    'the replacement is 10 bytes');
  assert.equal(failureText(en, { code: 'constructor', message: 'odd code' }), 'odd code');
  assert.equal(failureText(sv, 'missing argument archive for restore'), 'missing argument archive for restore');
  assert.equal(failureText(sv, new Error('no such command')), 'no such command');
  assert.equal(failureText(sv, { code: 'LOCKED' }), '{"code":"LOCKED"}');
  assert.equal(failureText(sv, null), 'null');
});

test('a failure shows the page\'s sentence as heading and the program\'s message as its details', () => {
  const io = { code: 'IO', message: 'writing the settings to /home/p/.config/x/settings.json.tmp: No space left on device' };
  assert.deepEqual(failureParts(en, io), { heading: 'The file could not be read or written.', details: io.message });
  assert.deepEqual(failureParts(sv, { code: 'DISK_ON_FIRE', message: 'new' }), { heading: 'new', details: '' });
  assert.deepEqual(failureParts(en, 'missing argument'), { heading: 'missing argument', details: '' });
});

test('a failure\'s facts go into the page\'s own sentence in either language; without them the plain one', () => {
  const hash = (digit) => digit.repeat(64);
  const cases = [
    // code, facts, Swedish, English
    ['ARCHIVE_MISSING', { path: 'C:\\G\\RESIDENT.rpf' }, 'Arkivet C:\\G\\RESIDENT.rpf saknas.', 'The archive C:\\G\\RESIDENT.rpf is missing.'],
    ['ARCHIVE_REPLACED', { path: '/g/R.rpf', length: 658240, originalLength: 650048 },
      '/g/R.rpf är 658240 byte, originalkopian 650048: arkivet har bytts ut utanför programmet, kanske av en speluppdatering. Det lades inte tillbaka, så uppdateringen finns kvar.',
      '/g/R.rpf is 658240 bytes, its original copy 650048: it was replaced outside the program, perhaps by a game update. It was not put back, so the update stays.'],
    ['ORIGINAL_TAMPERED', { recorded: hash('a'), actual: hash('b') },
      'Originalkopian stämmer inte längre med sin hash (sparad aaaaaaaaaaaa\u2026, nu bbbbbbbbbbbb\u2026) och lades inte tillbaka.',
      'The original copy no longer matches its hash (recorded aaaaaaaaaaaa\u2026, now bbbbbbbbbbbb\u2026) and was not put back.'],
    ['NOT_GAME_FOLDER', { folder: 'D:\\GTA V\\x64\\audio\\sfx', suggestion: 'D:\\GTA V' },
      String.raw`D:\GTA V\x64\audio\sfx har inget x64\audio\sfx\RESIDENT.rpf eller WEAPONS_PLAYER.rpf i sig. Mappen ligger i spelmappen D:\GTA V: välj den i stället.`,
      String.raw`D:\GTA V\x64\audio\sfx has no x64\audio\sfx\RESIDENT.rpf or WEAPONS_PLAYER.rpf in it. It lies inside the game folder D:\GTA V: choose that one instead.`],
    ['NOT_GAME_FOLDER', { folder: 'D:\\Spel' },
      String.raw`D:\Spel har inget x64\audio\sfx\RESIDENT.rpf eller WEAPONS_PLAYER.rpf i sig.`,
      String.raw`D:\Spel has no x64\audio\sfx\RESIDENT.rpf or WEAPONS_PLAYER.rpf in it.`],
    ['IO', { needed: 650048, folder: '/b/RESIDENT.rpf' },
      'Det finns inte plats för säkerhetskopian som återställningen gör först: den behöver 635 kB ledigt i /b/RESIDENT.rpf. Inget ändrades.',
      'There is no room for the backup the restore makes first: it needs 635 kB free in /b/RESIDENT.rpf. Nothing was changed.'],
    ['IO', { needed: 157286400, folder: '/b' }, /behöver 150,0 MB ledigt i \/b\./, /needs 150\.0 MB free in \/b\./],
    ['IO', { path: '/g/x64/audio/sfx/RESIDENT.rpf' }, 'Filen /g/x64/audio/sfx/RESIDENT.rpf kunde inte läsas eller skrivas.',
      'The file /g/x64/audio/sfx/RESIDENT.rpf could not be read or written.'],
    ['TOO_LONG', { given: 40061, old: 30060, over: 1, room: 40060 }, 'Ljudet är 40061 byte, 1 byte mer än platsen rymmer (40060 byte).',
      'The sound is 40061 bytes, 1 byte more than the slot has room for (40060 bytes).'],
    // Facts that a sentence cannot use: the plain sentence for the code.
    ['ARCHIVE_REPLACED', { path: '/g/R.rpf' }, sv.errors.ARCHIVE_REPLACED, en.errors.ARCHIVE_REPLACED],
    ['IO', { step: 'odd' }, sv.errors.IO, en.errors.IO],
    ['ORIGINAL_MISSING', [], sv.errors.ORIGINAL_MISSING, en.errors.ORIGINAL_MISSING],
  ];
  for (const [code, facts, swedish, english] of cases) {
    const failure = { code, message: 'the English message', facts };
    for (const [t, expected] of [[sv, swedish], [en, english]]) {
      const shown = failureText(t, failure);
      if (expected instanceof RegExp) assert.match(shown, expected, code);
      else assert.equal(shown, expected, `${code} ${JSON.stringify(facts)}`);
      assert.equal(failureParts(t, failure).details, 'the English message');
    }
  }
  const linux = textsFor('en', 'linux');
  assert.equal(failureText(linux, { code: 'NOT_GAME_FOLDER', message: 'm', facts: { folder: '/g/x64', suggestion: '/g' } }),
    '/g/x64 has no x64/audio/sfx/RESIDENT.rpf or WEAPONS_PLAYER.rpf in it. It lies inside the game folder /g: choose that one instead.');
});

test('words: Swedish pairing words are parkoppling forms throughout', () => {
  const swedish = JSON.stringify(sv, (key, value) => (typeof value === 'function' ? value(0) : value));
  assert.doesNotMatch(swedish, /[Pp]arning|\bparad|parade\b/);
  assert.equal(sv.pairing.title, 'Parkoppling');
  assert.equal(sv.pairing.forget, 'Glöm parkopplingarna');
  assert.match(sv.pairing.forgetFailed, /bara tills programmet avslutas/);
  assert.match(en.pairing.forgetFailed, /only until the program ends/);
});

test('texts per system: each names the places it searched, Linux writes paths with /', () => {
  assert.equal(systemOf('Mozilla/5.0 (Windows NT 10.0; Win64; x64) Edg/126.0'), 'windows');
  assert.equal(systemOf('Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15'), 'linux');
  for (const lang of ['sv', 'en']) {
    const linux = textsFor(lang, 'linux');
    assert.match(linux.game.notFoundBody, /~\/\.steam\/steam/);
    for (const place of ['Snap', 'Flatpak', 'Heroic', 'Lutris', 'Bottles', '~/.wine']) assert.ok(linux.game.notFoundBody.includes(place), place);
    assert.match(linux.game.notFoundBody, /x64\/audio\/sfx/);
    assert.doesNotMatch(linux.game.notFoundBody, /Epic|Rockstar|\\/);
    assert.doesNotMatch(linux.errors.NOT_GAME_FOLDER, /\\/);
    assert.equal(linux.archives.restore, TEXTS[lang].archives.restore);
    assert.equal(textsFor(lang, 'windows'), TEXTS[lang]);
    assert.match(TEXTS[lang].game.notFoundBody, /Epic Games Launcher.*Steam.*Rockstar Games Launcher/);
    assert.ok(Object.isFrozen(linux.game));
  }
});

test('both tables hold the same keys, with phrases in the same places', () => {
  const shape = (table) => Object.fromEntries(Object.entries(table).map(([key, value]) => [
    key,
    typeof value === 'object' && !Array.isArray(value) ? shape(value) : typeof value,
  ]));
  assert.deepEqual(shape(sv), shape(en));
  assert.equal(sv.warnings.items.length, 6);
  assert.equal(en.warnings.items.length, 6);
  assert.ok(Object.isFrozen(sv.game) && Object.isFrozen(en.warnings.items));
});

test('texts with a folder path hold single backslashes, and the waiting texts end in an ellipsis', () => {
  assert.equal(en.errors.NOT_GAME_FOLDER, String.raw`The folder has no x64\audio\sfx\RESIDENT.rpf or WEAPONS_PLAYER.rpf in it.`);
  assert.ok(sv.game.notFoundBody.endsWith(String.raw`den som har GTA5.exe och x64\audio\sfx i sig.`));
  for (const text of [sv.archives.restoring, en.archives.restoring, sv.containers.loading, en.containers.loading]) {
    assert.ok(text.endsWith(' \u2026'), text);
  }
});

test('names and site addresses', () => {
  assert.deepEqual({ ...NAMES }, { sv: 'Klangbro för datorn', en: 'Klangbro for your computer' });
  assert.equal(sv.name, NAMES.sv);
  assert.equal(UPDATE_URL, 'https://klangbro.se/api/companion/latest');
  assert.equal(DOWNLOAD_URL, 'https://klangbro.se/sv/sounds/program');
  assert.equal(en.pairing.lead,
    'Open the sound editor on klangbro.se, choose the program and type the code. The code changes once used.');
  assert.ok(sv.pairing.lead.startsWith('Öppna Tonvalvet på klangbro.se, välj'));
  assert.equal(sv.pairing.port(51234), 'Programmet lyssnar på 127.0.0.1, port 51234');
});
