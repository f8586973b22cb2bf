// The page script's pure helpers: what decides a new listings request, container lines, log lines, link targets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  archiveSummary,
  archivesFingerprint,
  containerDetails,
  containerName,
  gameStateText,
  logTime,
  logWhat,
  logWhen,
  updateLinkTarget,
} from '../../page/app.js';
import { DOWNLOAD_URL, TEXTS } from '../../page/text.js';

const { sv, en } = TEXTS;

const archive = (overrides) => ({
  archive: 'resident', name: 'RESIDENT.rpf', path: '/g/x64/audio/sfx/RESIDENT.rpf', present: true,
  state: 'untouched', original: null, backups: [], ...overrides,
});
const status = (archives) => ({ gameFound: true, archives });

test('the fingerprint follows path, state and presence of each archive and nothing else', () => {
  const base = archivesFingerprint(status([archive({})]));
  assert.equal(archivesFingerprint(status([archive({ backups: ['/b/1'], original: {} })])), base);
  for (const change of [{ state: 'changed' }, { present: false }, { path: '/other/RESIDENT.rpf' }]) {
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
