// The page script's pure helpers: what decides a new listings request, container lines, log lines, link targets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  archiveSummary,
  archivesFingerprint,
  canRestore,
  containerDetails,
  containerName,
  foundThroughText,
  gameStateText,
  gameUpdateSeen,
  logTime,
  logWhat,
  logWhen,
  offeredFolder,
  parentFolder,
  pathPieces,
  putBackSummary,
  replacedFromOutside,
  soundName,
  soundWhy,
  updateLinkTarget,
  warningParts,
} from '../../page/app.js';
import { DOWNLOAD_URL, TEXTS } from '../../page/text.js';

const { sv, en } = TEXTS;

const archive = (overrides) => ({
  archive: 'resident', name: 'RESIDENT.rpf', path: '/g/x64/audio/sfx/RESIDENT.rpf', present: true,
  state: 'untouched', original: null, backups: [], ...overrides,
});
const status = (archives) => ({ gameFound: true, archives });

test('the fingerprint follows path, state, presence and version of each archive and nothing else', () => {
  const base = archivesFingerprint(status([archive({ size: 4096, modifiedUs: 1 })]));
  assert.equal(archivesFingerprint(status([archive({ size: 4096, modifiedUs: 1, backups: ['/b/1'], original: {} })])), base);
  const changes = [{ state: 'changed' }, { present: false }, { path: '/other/RESIDENT.rpf' }, { size: 512 }, { modifiedUs: 2 }];
  for (const change of changes.map((c) => ({ size: 4096, modifiedUs: 1, ...c }))) {
    assert.notEqual(archivesFingerprint(status([archive(change)])), base, JSON.stringify(change));
  }
  assert.notEqual(archivesFingerprint(status([archive({}), archive({})])), base);
});

test('a container line shows file or number, sounds, seconds, rate when known, and room', () => {
  const info = {
    index: 3, offset: 0, length: 1536, capacity: 2048, streams: 1, sampleRate: 44100, seconds: 2,
    file: 'ptl_pistol', nameSv: 'Pistol (sv)', nameEn: 'Pistol', certainty: 'id',
  };
  assert.equal(containerDetails(en, info), 'ptl_pistol  1 sound, 2.0 s, 44.1 kHz  Room for 2 kB');
  assert.equal(containerDetails(sv, info), 'ptl_pistol  1 ljud, 2,0 s, 44,1 kHz  Plats för 2 kB');
  const unnamed = { ...info, file: null, nameSv: null, nameEn: null, streams: 2, sampleRate: null, seconds: 0 };
  assert.equal(containerDetails(en, unnamed), '#3  2 sounds, 0.0 s  Room for 2 kB');
  assert.equal(containerDetails(en, { ...info, sampleRate: 0 }), 'ptl_pistol  1 sound, 2.0 s  Room for 2 kB');
  // The room the program gives back after a shorter sound, not the length of what the slot holds now.
  assert.equal(containerDetails(sv, { ...info, length: 30060, room: 40060 }), 'ptl_pistol  1 ljud, 2,0 s, 44,1 kHz  Plats för 39 kB');
  assert.equal(containerName(sv, 'sv', info), 'Pistol (sv)');
  assert.equal(containerName(en, 'en', info), 'Pistol');
  assert.equal(containerName(sv, 'sv', unnamed), 'Okänd fil');
});

test('game line and archive summary', () => {
  assert.equal(gameStateText(en, { gameFound: true, gameFolderChosen: true }), 'GTA V found. Folder chosen by you');
  assert.equal(gameStateText(sv, { gameFound: false, gameFolderChosen: false }), 'GTA V hittades inte');
  assert.equal(archiveSummary(en, archive({ original: { path: 'x' }, backups: ['a'] })),
    'The original lies beside the archive. 1 backup.');
  assert.equal(archiveSummary(sv, archive({ original: { path: 'x' }, backups: [] })),
    'Originalet ligger bredvid arkivet. 0 säkerhetskopior.');
  assert.equal(archiveSummary(en, archive({ backups: ['a'] })), en.archives.noOriginal);
});

test('restore is offered for an archive with an original that is not the original, also when it is gone', () => {
  const original = { path: '/g/RESIDENT.rpf.klangbro-original', length: 4096 };
  assert.equal(canRestore(archive({ original, state: 'changed' })), true);
  assert.equal(canRestore(archive({ original, state: 'missing', present: false })), true);
  assert.equal(canRestore(archive({ original, state: 'original' })), false, 'already the original');
  assert.equal(canRestore(archive({ state: 'changed' })), false, 'nothing to put back');
  assert.equal(canRestore(archive({ original, state: 'missing', present: false, path: '' })), false, 'no game folder');
  // The program tells which archive was replaced; the page does not work it out again from lengths.
  assert.equal(replacedFromOutside(archive({ original, size: 8192, replaced: true })), true);
  assert.equal(replacedFromOutside(archive({ original, size: 8192 })), false);
  assert.match(archiveSummary(en, archive({ original, replaced: true, backups: [] })), /^The archive was replaced outside/);
});

test('where the game was found, in both languages, and nothing for a chosen folder or none', () => {
  const found = (foundThrough) => ({ gameFound: true, gameFolderChosen: false, foundThrough });
  const cases = [
    // text table, place, expected
    [en, 'heroic', 'Found through Heroic'],
    [sv, 'heroic', 'Hittat via Heroic'],
    [en, 'steam', 'Found through Steam'],
    [sv, 'bottles', 'Hittat via Bottles'],
    [en, 'epic', 'Found through the Epic Games Launcher'],
    [sv, 'rockstar', 'Hittat via Rockstar Games Launcher'],
    [en, 'wine', 'Found through Wine'],
    [sv, 'lutris', 'Hittat via Lutris'],
    [en, 'default', 'Found in a usual install folder'],
    [sv, 'default', 'Hittat i en vanlig installationsmapp'],
    [en, 'chosen', ''],
    [en, 'toString', ''],
    [sv, undefined, ''],
  ];
  for (const [t, place, expected] of cases) assert.equal(foundThroughText(t, found(place)), expected, place);
  assert.equal(foundThroughText(en, { gameFound: false, foundThrough: 'steam' }), '');
});

test('the found folder is offered only beside a chosen folder that differs from it', () => {
  const chosen = { gameFound: true, gameFolderChosen: true, gameFolder: '/mine', foundFolder: '/found' };
  assert.equal(offeredFolder(chosen), '/found');
  assert.equal(offeredFolder({ ...chosen, foundFolder: null }), null);
  assert.equal(offeredFolder({ ...chosen, foundFolder: '/mine' }), null);
  assert.equal(offeredFolder({ ...chosen, gameFolderChosen: false }), null);
});

test('paths break after their separators only', () => {
  assert.deepEqual(pathPieces('/home/p/.steam/GTA V/x64'), ['/', 'home/', 'p/', '.steam/', 'GTA V/', 'x64']);
  assert.deepEqual(pathPieces('C:\\Games\\GTA V\\'), ['C:\\', 'Games\\', 'GTA V\\']);
  assert.deepEqual(pathPieces(''), []);
  assert.equal(parentFolder('/data/backups/RESIDENT.rpf/20250301-090507-01-RESIDENT.rpf'), '/data/backups/RESIDENT.rpf');
  assert.equal(parentFolder('C:\\b\\x.rpf'), 'C:\\b');
});

test('log lines: local time per language, raw words where the table has none', () => {
  const entry = { time: 'yesterday', kind: 'rename', archive: 'RESIDENT.rpf', by: 'robot' };
  assert.equal(logWhen(en, 'en', entry), 'yesterday  robot');
  assert.equal(logWhat(en, entry), 'rename');
  assert.equal(logWhat(en, { ...entry, kind: 'toString' }), 'toString');
  assert.equal(logTime(undefined, 'sv'), '');
  const when = new Date('2025-03-01T09:05:07Z');
  assert.equal(logTime('2025-03-01T09:05:07Z', 'sv'), when.toLocaleString('sv-SE'));
  assert.equal(logWhen(sv, 'sv', { ...entry, time: '2025-03-01T09:05:07Z', by: 'app' }),
    `${when.toLocaleString('sv-SE')}  programmet`);
});

test('the update link opens only web addresses', () => {
  const cases = [
    ['https://klangbro.se/sv/sounds/program?v=0.2.0', 'https://klangbro.se/sv/sounds/program?v=0.2.0'],
    ['http://example.org/get', 'http://example.org/get'],
    ['javascript:alert(1)', DOWNLOAD_URL],
    ['file:///etc/passwd', DOWNLOAD_URL],
    ['not a url', DOWNLOAD_URL],
    [42, DOWNLOAD_URL],
    [undefined, DOWNLOAD_URL],
  ];
  for (const [url, expected] of cases) assert.equal(updateLinkTarget(url), expected, String(url));
});

const kept = (overrides) => ({
  streamIds: [70, 71], file: null, nameSv: null, nameEn: null, length: 2048, sha256: 'ab'.repeat(32),
  writtenAt: '2025-03-01T09:05:07Z', by: 'site', offset: 512, state: 'inPlace', index: 0, room: null, ...overrides,
});

test('a kept sound is named in the page\'s language, else by its file, else by its stream ids', () => {
  const cases = [
    [{ file: 'ptl_pistol', nameSv: 'Pistol', nameEn: 'Gun' }, 'Pistol', 'Gun'],
    [{ file: 'ptl_pistol' }, 'ptl_pistol', 'ptl_pistol'],
    [{}, 'Ljud-id 70, 71', 'Sound id 70, 71'],
  ];
  for (const [overrides, swedish, english] of cases) {
    assert.equal(soundName(sv, 'sv', kept(overrides)), swedish);
    assert.equal(soundName(en, 'en', kept(overrides)), english);
  }
  assert.equal(soundWhy(en, kept({ state: 'noRoom', room: 1536 })), 'The game\'s file is now only 2 kB, shorter than the sound.');
  assert.equal(soundWhy(en, kept({ state: 'inPlace' })), '');
});

test('a game update is seen when a sound is out of place for any reason but the player\'s restore or own writes', () => {
  const resident = (overrides) => status([archive({ state: 'changed', modifiedUs: Date.parse('2025-03-01T09:05:07Z') * 1000, ...overrides })]);
  const soundsWith = (overrides) => ({ archives: [{ archive: 'resident', name: 'RESIDENT.rpf', present: true, sounds: [kept(overrides)] }] });
  const patch = (time) => ({ time, kind: 'patch', archive: 'RESIDENT.rpf', by: 'site' });
  const later = '2025-03-01T09:06:00Z';
  const cases = [
    // what the card says, the archive, the journal (newest first), seen
    ['taken out', { state: 'takenOut' }, {}, [], true],
    ['no room', { state: 'noRoom' }, {}, [], true],
    ['the exact original came back', { state: 'takenOut' }, { state: 'original' }, [], true],
    ['in place', { state: 'inPlace' }, {}, [], false],
    ['the player\'s own restore', { state: 'takenOut', reason: 'restored' }, { state: 'original' }, [], false],
    ['the archive is missing', { state: 'gone', reason: 'archiveMissing' }, { present: false, state: 'missing' }, [], false],
    ['the site wrote the slot again since', { state: 'takenOut' }, { modifiedUs: Date.parse(later) * 1000 }, [patch(later)], false],
    ['an update after the site\'s last write', { state: 'takenOut' }, { modifiedUs: (Date.parse(later) + 60000) * 1000 }, [patch(later)], true],
    ['the last write was this sound\'s own', { state: 'takenOut' }, {}, [patch('2025-03-01T09:05:07Z')], true],
  ];
  for (const [what, sound, archiveOverrides, journal, seen] of cases) {
    assert.equal(gameUpdateSeen(resident(archiveOverrides), soundsWith(sound), journal, false), seen, what);
  }
  assert.equal(gameUpdateSeen(resident({}), soundsWith({ state: 'inPlace' }), [], true), true, 'a restore refused as replaced');
  assert.equal(gameUpdateSeen(null, null, null, false), false);
});

test('why a sound is out: the player\'s restore and a missing archive have their own words', () => {
  assert.equal(soundWhy(en, kept({ state: 'takenOut', reason: 'restored' })), 'Taken out by your restore. The sound is kept and can be put back.');
  assert.equal(soundWhy(sv, kept({ state: 'takenOut', reason: 'restored' })), 'Borttaget av din återställning. Ljudet finns kvar och kan läggas tillbaka.');
  for (const state of ['gone', 'takenOut', 'inPlace']) {
    assert.equal(soundWhy(en, kept({ state, reason: 'archiveMissing' })), 'The archive is missing: restore it or let the launcher bring it back.', state);
  }
  assert.equal(soundWhy(sv, kept({ state: 'gone', reason: 'archiveMissing' })), 'Arkivet saknas: återställ det eller låt startprogrammet lägga tillbaka det.');
  assert.equal(soundWhy(en, kept({ state: 'takenOut' })), en.sounds.stateWhy.takenOut);
});

test('a put back\'s notice counts what went back and names why each other sound did not', () => {
  const report = {
    archive: 'RESIDENT.rpf',
    sounds: [
      { ...kept({}), file: 'a.awc', outcome: 'putBack', report: {}, error: null },
      { ...kept({}), file: 'b.awc', outcome: 'noRoom', report: null, error: null },
      { ...kept({}), file: 'c.awc', outcome: 'inPlace', report: null, error: null },
      { ...kept({}), file: 'd.awc', outcome: 'failed', report: null, error: { code: 'IO', message: 'disk full' } },
    ],
  };
  assert.deepEqual(putBackSummary(en, 'en', report), {
    style: 'bad',
    heading: '1 sound put back. 2 sounds were not put back:',
    detail: 'b.awc: no room\nd.awc: The file could not be read or written.',
    details: ['disk full'],
  });
  assert.deepEqual(putBackSummary(sv, 'sv', { sounds: [report.sounds[0], report.sounds[0]] }),
    { style: 'ok', heading: '2 ljud lades tillbaka.', detail: '', details: [] });
});

test('each warning reads as the page\'s sentence for its code, the program\'s reason kept for the details', () => {
  const warnings = [
    { code: 'JOURNAL_NOT_WRITTEN', message: 'appending to the journal /d/log.jsonl: disk full' },
    { code: 'SOMETHING_NEW', message: 'a new thing was not done' },
  ];
  assert.deepEqual(warningParts(en, warnings), [
    { line: 'The change was made but could not be written to the log.', details: 'appending to the journal /d/log.jsonl: disk full' },
    { line: 'a new thing was not done', details: '' },
  ]);
  assert.deepEqual(warningParts(sv, warnings)[0],
    { line: 'Ändringen gjordes men kunde inte skrivas in i loggen.', details: 'appending to the journal /d/log.jsonl: disk full' });
  assert.deepEqual(warningParts(en, undefined), []);
  for (const code of ['SOUND_NOT_KEPT', 'JOURNAL_NOT_WRITTEN', 'BACKUP_NOT_MADE', 'PAIRING_NOT_SAVED']) {
    assert.equal(typeof sv.notDone[code], 'string', code);
    assert.equal(typeof en.notDone[code], 'string', code);
  }
  assert.equal(soundWhy(en, { state: 'gone', reason: 'heldByOtherSound' }), en.sounds.stateWhy.heldByOtherSound);
});
