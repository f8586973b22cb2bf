// Answers of the window commands for the page tests, and the stand-in for the shell's companion object.

const FOLDER = '/games/GTA V';
const SFX = `${FOLDER}/x64/audio/sfx`;
const WEAPONS_BACKUPS = '/data/backups/WEAPONS_PLAYER.rpf';

export function baseStatus(overrides = {}) {
  return {
    nameSv: 'Klangbro för datorn',
    nameEn: 'Klangbro for your computer',
    version: '0.1.0',
    gameFolder: FOLDER,
    gameFound: true,
    gameFolderChosen: false,
    foundFolder: null,
    archives: [
      {
        archive: 'weaponsPlayer',
        name: 'WEAPONS_PLAYER.rpf',
        path: `${SFX}/WEAPONS_PLAYER.rpf`,
        present: true,
        state: 'changed',
        original: {
          path: `${SFX}/WEAPONS_PLAYER.rpf.klangbro-original`,
          sha256: 'ab'.repeat(32),
          takenAt: '2025-03-01T09:05:06Z',
          length: 1048576,
        },
        backups: [
          `${WEAPONS_BACKUPS}/WEAPONS_PLAYER.20250301-090507-02.rpf`,
          `${WEAPONS_BACKUPS}/WEAPONS_PLAYER.20250301-090507-01.rpf`,
        ],
        size: 1048576,
        modifiedUs: 1740819907000000,
      },
      {
        archive: 'resident',
        name: 'RESIDENT.rpf',
        path: `${SFX}/RESIDENT.rpf`,
        present: true,
        state: 'untouched',
        original: null,
        backups: [],
        size: 2097152,
        modifiedUs: 1740819000000000,
      },
    ],
    language: 'sv',
    dataDir: '/data',
    backupsDir: '/data/backups',
    foundThrough: 'steam',
    ...overrides,
  };
}

export function notFoundStatus() {
  const status = baseStatus({ gameFolder: null, gameFound: false, gameFolderChosen: false });
  delete status.foundThrough;
  status.archives = status.archives.map((archive) => ({
    ...archive, path: '', present: false, state: 'missing', original: null, backups: [], size: null, modifiedUs: null,
  }));
  return status;
}

// A container as the listing gives it; its room is its length unless a shorter sound of the program's left
// the game's room zero-filled behind it.
function container(overrides) {
  const info = {
    index: 0, offset: 0, length: 1536, capacity: 2048, streams: 1, sampleRate: 44100, seconds: 2,
    file: null, nameSv: null, nameEn: null, certainty: 'unknown', ...overrides,
  };
  return { ...info, room: overrides.room ?? info.length };
}

export function baseListings() {
  return [
    {
      archive: 'weaponsPlayer',
      name: 'WEAPONS_PLAYER.rpf',
      present: true,
      state: 'changed',
      containers: [
        container({ index: 0, offset: 2048, file: 'ptl_pistol', nameSv: 'Pistol', nameEn: 'Pistol', certainty: 'id' }),
        container({ index: 1, offset: 4096, length: 511, capacity: 512, streams: 2, sampleRate: null, seconds: 0 }),
        container({
          index: 2, offset: 8192, length: 40960, capacity: 51200, streams: 3, sampleRate: 32000, seconds: 1.25,
          file: 'ptl_rifle', nameSv: 'Automatkarbin', nameEn: 'Assault rifle', certainty: 'guess', room: 51200,
        }),
      ],
      unreachable: [
        { file: 'melee', nameSv: 'Närstrid', nameEn: 'Melee' },
        { file: 'doors', nameSv: 'Dörrar', nameEn: 'Doors' },
      ],
    },
    {
      archive: 'resident',
      name: 'RESIDENT.rpf',
      present: true,
      state: 'untouched',
      containers: [],
      unreachable: [],
    },
  ];
}

export function basePairing(overrides = {}) {
  return { code: 'K7PQ2M', port: 51234, pairedSites: 2, ...overrides };
}

export function baseJournal() {
  return [
    {
      time: '2025-03-01T09:05:07Z', kind: 'patch', archive: 'WEAPONS_PLAYER.rpf', index: 7, bytes: 1536,
      backup: `${WEAPONS_BACKUPS}/WEAPONS_PLAYER.20250301-090507-02.rpf`, by: 'site',
    },
    {
      time: '2025-03-01T09:05:06Z', kind: 'original', archive: 'WEAPONS_PLAYER.rpf', bytes: 1048576,
      backup: `${SFX}/WEAPONS_PLAYER.rpf.klangbro-original`, by: 'site',
    },
    { time: 'not a time', kind: 'restore', archive: 'RESIDENT.rpf', by: 'app' },
  ];
}

function keptSound(overrides) {
  return {
    streamIds: [70], file: null, nameSv: null, nameEn: null, length: 1800, sha256: 'cd'.repeat(32),
    writtenAt: '2025-03-01T09:05:07Z', by: 'site', offset: 4096, state: 'inPlace', index: 0, room: null, ...overrides,
  };
}

export function noSounds() {
  return {
    archives: [
      { archive: 'weaponsPlayer', name: 'WEAPONS_PLAYER.rpf', present: true, sounds: [] },
      { archive: 'resident', name: 'RESIDENT.rpf', present: true, sounds: [] },
    ],
    dropped: [],
    keptBytes: 0,
    cap: 268435456,
  };
}

// A sound in each state: RESIDENT after a game update, WEAPONS_PLAYER as written.
export function keptSounds() {
  const sounds = noSounds();
  sounds.archives[0].sounds = [
    keptSound({ streamIds: [90], file: 'ptl_pistol', nameSv: 'Pistol', nameEn: 'Pistol', length: 1536, offset: 2048 }),
  ];
  sounds.archives[1].sounds = [
    keptSound({ streamIds: [70], file: 'collision', nameSv: 'Kollision', nameEn: 'Collision', state: 'takenOut', index: 3, room: 2000 }),
    keptSound({ streamIds: [72], length: 4500, state: 'noRoom', index: 1, room: 4000, by: 'app' }),
    keptSound({ streamIds: [74, 75], length: 900, state: 'gone', index: null }),
    keptSound({ streamIds: [71], length: 2500, state: 'takenOut', index: 2, room: 3000 }),
  ];
  sounds.dropped = [{ archive: 'RESIDENT.rpf', streamIds: [60], file: null, length: 4096, droppedAt: '2025-02-01T10:00:00Z' }];
  sounds.keptBytes = 1536 + 1800 + 4500 + 900 + 2500;
  return sounds;
}

// Every command's answer, with the given ones in place of the defaults.
export function withDefaults(given) {
  return {
    answers: {
      status: given.status ?? baseStatus(),
      pairing: given.pairing ?? basePairing(),
      journal: given.journal ?? baseJournal(),
      listings: given.listings ?? baseListings(),
      restore: given.restore ?? {
        archive: 'WEAPONS_PLAYER.rpf', sha256: 'ab'.repeat(32), verified: true,
        kept: `${WEAPONS_BACKUPS}/20250301-091000-01-WEAPONS_PLAYER.rpf`,
      },
      reveal: null,
      set_language: null,
      choose_game_folder: null,
      use_found_folder: null,
      new_code: 'NEWCDE',
      forget_pairings: given.forgetPairings ?? { forgotten: 2 },
      sounds: given.sounds ?? noSounds(),
      put_back: given.putBack ?? { archive: 'RESIDENT.rpf', sounds: [] },
    },
    failures: given.failures ?? {},
    holds: given.holds ?? [],
    transport: given.transport ?? 'webkit',
  };
}

// Runs in the page before its scripts (serialised by the browser driver, so it must stand alone).
// Stands in for the program behind one web view's transport (WebKit's POST of each call to the page's own
// origin, answered by its response, or WebView2's postMessage with replies as 'message' events), under the
// program's own injected script, which the test adds next. Records every call, answers from the fixtures as the
// program does ({id, ok, value | error}), can hold a command's answer until released, and counts what is
// still in flight so that tests wait for the page to settle instead of for time.
export function installTransport(data) {
  const stub = {
    fixtures: data.answers,
    failures: data.failures,
    held: new Set(data.holds),
    waiting: {},
    calls: [],
    titles: [],
    violations: [],
    fetchesInFlight: 0,
    intervals: 0,
  };

  function settle(name) {
    if (Object.hasOwn(stub.failures, name)) return { ok: false, error: structuredClone(stub.failures[name]) };
    if (Object.hasOwn(stub.fixtures, name)) return { ok: true, value: structuredClone(stub.fixtures[name]) };
    return { ok: false, error: `the program has no command named \`${name}\`` };
  }

  // The reply to one message, once the command's answer is released.
  function answer(message) {
    const { id, name, args } = message;
    if (name === 'companion.setTitle') {
      stub.titles.push(args.text);
      return Promise.resolve({ id, ok: true, value: null });
    }
    stub.calls.push({ name, args: structuredClone(args) });
    const reply = () => ({ id, ...settle(name) });
    if (stub.held.has(name)) {
      return new Promise((resolve) => { (stub.waiting[name] ??= []).push(() => resolve(reply())); });
    }
    return Promise.resolve().then(reply);
  }

  stub.hold = (name) => stub.held.add(name);
  stub.release = (name) => {
    stub.held.delete(name);
    for (const finish of stub.waiting[name] ?? []) finish();
    stub.waiting[name] = [];
  };
  stub.started = () => stub.intervals > 0;
  stub.idle = () => stub.fetchesInFlight === 0;

  const realFetch = window.fetch.bind(window);
  window.fetch = (...args) => {
    stub.fetchesInFlight += 1;
    const done = () => { stub.fetchesInFlight -= 1; };
    return realFetch(...args).then((response) => {
      if (!response.ok) {
        done();
        return response;
      }
      const readJson = response.json.bind(response);
      response.json = () => readJson().finally(done);
      return response;
    }, (error) => {
      done();
      throw error;
    });
  };

  if (data.transport === 'webview2') {
    const events = new EventTarget();
    window.chrome = window.chrome || {};
    window.chrome.webview = {
      postMessage: (message) => {
        answer(message).then((reply) => events.dispatchEvent(new MessageEvent('message', { data: reply })));
      },
      addEventListener: events.addEventListener.bind(events),
    };
  } else {
    // WebKit: each call is a POST to the page's own origin, answered by its response; the page's other
    // fetches go on as before (and are counted above).
    const callAddress = `${location.origin}/companion/call`;
    const pageFetch = window.fetch;
    window.fetch = (resource, options = {}) => {
      if (resource !== callAddress || options.method !== 'POST') return pageFetch(resource, options);
      return answer(JSON.parse(options.body)).then((reply) => new Response(JSON.stringify(reply), {
        status: 200, headers: { 'Content-Type': 'application/json' },
      }));
    };
  }

  const realSetInterval = window.setInterval.bind(window);
  window.setInterval = (...args) => {
    stub.intervals += 1;
    return realSetInterval(...args);
  };

  document.addEventListener('securitypolicyviolation', (event) => {
    stub.violations.push(`${event.violatedDirective}: ${event.blockedURI}`);
  });
  window.__stub = stub;
}
