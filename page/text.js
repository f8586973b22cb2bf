// Every word the window shows, in Swedish and English, with the number formats,
// the start-language rule and the version comparison the update check uses.

export const SITE_HOST = 'klangbro.se';
export const UPDATE_URL = `https://${SITE_HOST}/api/companion/latest`;
export const DOWNLOAD_URL = `https://${SITE_HOST}/sv/sounds/program`;

export const NAMES = Object.freeze({
  sv: 'Klangbro för datorn',
  en: 'Klangbro for your computer',
});

export const LANGUAGES = Object.freeze(['sv', 'en']);

// Rounds to one decimal, halves away from zero, and always shows that decimal.
export function oneDecimal(value, lang) {
  const rounded = Math.round(Math.abs(Number(value)) * 10) / 10;
  const text = (Number(value) < 0 && rounded !== 0 ? '-' : '') + rounded.toFixed(1);
  return lang === 'sv' ? text.replace('.', ',') : text;
}

// Whole kilobytes of 1024 bytes, halves up.
export function wholeKilobytes(bytes) {
  return Math.floor(Number(bytes) / 1024 + 0.5);
}

// A size in kilobytes below a mebibyte, else in megabytes with one decimal.
export function sizeText(bytes, lang) {
  const value = Number(bytes);
  return value < 1048576 ? `${wholeKilobytes(value)} kB` : `${oneDecimal(value / 1048576, lang)} MB`;
}

// A hash cut to its first twelve digits: enough to tell two apart in a sentence; the whole one is in the details.
function shortHash(hash) {
  return `${String(hash).slice(0, 12)}\u2026`;
}

const isText = (value) => typeof value === 'string' && value !== '';
const isCount = (value) => typeof value === 'number' && Number.isFinite(value);

export function startLanguage(stored, systemTag) {
  if (stored === 'sv' || stored === 'en') return stored;
  const tag = typeof systemTag === 'string' ? systemTag.toLowerCase() : '';
  return tag.startsWith('sv') ? 'sv' : 'en';
}

function versionParts(text) {
  const parts = String(text).split('.');
  return [0, 1, 2].map((i) => {
    const digits = /^\d+/.exec(parts[i] ?? '');
    return digits ? BigInt(digits[0]) : 0n;
  });
}

// True when version a is newer than version b by their first three numbers.
export function isNewer(a, b) {
  const left = versionParts(a);
  const right = versionParts(b);
  for (let i = 0; i < 3; i += 1) {
    if (left[i] !== right[i]) return left[i] > right[i];
  }
  return false;
}

function patchSubject(entry, fileWord) {
  return entry.file != null ? entry.file : `${fileWord} ${entry.index}`;
}

function deepFreeze(table) {
  for (const value of Object.values(table)) {
    if (value !== null && typeof value === 'object') deepFreeze(value);
  }
  return Object.freeze(table);
}

// The page's sentence for a failure from the facts it carries; null when a fact the sentence needs is absent
// (a failure without facts is told by the code's plain sentence under `errors`).
function svFailures(archiveFiles) {
  return {
    ARCHIVE_MISSING: ({ path }) => (isText(path) ? `Arkivet ${path} saknas.` : null),
    ORIGINAL_MISSING: ({ path }) => (isText(path) ? `Originalkopian bredvid arkivet är borta: ${path} finns inte.` : null),
    ORIGINAL_TAMPERED: ({ recorded, actual }) => (isText(recorded) && isText(actual)
      ? `Originalkopian stämmer inte längre med sin hash (sparad ${shortHash(recorded)}, nu ${shortHash(actual)}) och lades inte tillbaka.`
      : null),
    VERIFY_FAILED: ({ recorded, actual }) => (isText(recorded) && isText(actual)
      ? `Arkivet stämde inte med originalet efter återställningen (dess hash är ${shortHash(actual)}, originalets ${shortHash(recorded)}).`
      : null),
    ARCHIVE_REPLACED: ({ path, length, originalLength }) => (isText(path) && isCount(length) && isCount(originalLength)
      ? `${path} är ${length} byte, originalkopian ${originalLength}: arkivet har bytts ut utanför programmet, kanske av en speluppdatering. Det lades inte tillbaka, så uppdateringen finns kvar.`
      : null),
    PARTLY_WRITTEN: ({ path }) => (isText(path)
      ? `Skrivningen i ${path} misslyckades halvvägs och de gamla byten kunde inte läggas tillbaka. Arkivet kan vara delvis ändrat: återställ det.`
      : null),
    NOT_GAME_FOLDER: ({ folder, suggestion }) => {
      if (!isText(folder)) return null;
      const missing = `${folder} har inget ${archiveFiles} i sig.`;
      return isText(suggestion) ? `${missing} Mappen ligger i spelmappen ${suggestion}: välj den i stället.` : missing;
    },
    TOO_LONG: ({ given, over, room }) => (isCount(given) && isCount(over) && isCount(room)
      ? `Ljudet är ${given} byte, ${over} byte mer än platsen rymmer (${room} byte).`
      : null),
    IO: ({ path, needed, folder }) => {
      if (isText(folder)) {
        const room = isCount(needed) ? `den behöver ${sizeText(needed, 'sv')} ledigt i ${folder}` : `den får inte plats i ${folder}`;
        return `Det finns inte plats för säkerhetskopian som återställningen gör först: ${room}. Inget ändrades.`;
      }
      return isText(path) ? `Filen ${path} kunde inte läsas eller skrivas.` : null;
    },
  };
}

function enFailures(archiveFiles) {
  return {
    ARCHIVE_MISSING: ({ path }) => (isText(path) ? `The archive ${path} is missing.` : null),
    ORIGINAL_MISSING: ({ path }) => (isText(path) ? `The original copy beside the archive is gone: ${path} is not there.` : null),
    ORIGINAL_TAMPERED: ({ recorded, actual }) => (isText(recorded) && isText(actual)
      ? `The original copy no longer matches its hash (recorded ${shortHash(recorded)}, now ${shortHash(actual)}) and was not put back.`
      : null),
    VERIFY_FAILED: ({ recorded, actual }) => (isText(recorded) && isText(actual)
      ? `The archive did not match the original after the restore (its hash is ${shortHash(actual)}, the original's ${shortHash(recorded)}).`
      : null),
    ARCHIVE_REPLACED: ({ path, length, originalLength }) => (isText(path) && isCount(length) && isCount(originalLength)
      ? `${path} is ${length} bytes, its original copy ${originalLength}: it was replaced outside the program, perhaps by a game update. It was not put back, so the update stays.`
      : null),
    PARTLY_WRITTEN: ({ path }) => (isText(path)
      ? `The write into ${path} failed halfway and the old bytes could not be put back. The archive may be partly changed: restore it.`
      : null),
    NOT_GAME_FOLDER: ({ folder, suggestion }) => {
      if (!isText(folder)) return null;
      const missing = `${folder} has no ${archiveFiles} in it.`;
      return isText(suggestion) ? `${missing} It lies inside the game folder ${suggestion}: choose that one instead.` : missing;
    },
    TOO_LONG: ({ given, over, room }) => (isCount(given) && isCount(over) && isCount(room)
      ? `The sound is ${given} bytes, ${over} ${over === 1 ? 'byte' : 'bytes'} more than the slot has room for (${room} bytes).`
      : null),
    IO: ({ path, needed, folder }) => {
      if (isText(folder)) {
        const room = isCount(needed) ? `it needs ${sizeText(needed, 'en')} free in ${folder}` : `it does not fit in ${folder}`;
        return `There is no room for the backup the restore makes first: ${room}. Nothing was changed.`;
      }
      return isText(path) ? `The file ${path} could not be read or written.` : null;
    },
  };
}

const WINDOWS_ARCHIVES = String.raw`x64\audio\sfx\RESIDENT.rpf or WEAPONS_PLAYER.rpf`;
const LINUX_ARCHIVES = 'x64/audio/sfx/RESIDENT.rpf or WEAPONS_PLAYER.rpf';
const SV_WINDOWS_ARCHIVES = String.raw`x64\audio\sfx\RESIDENT.rpf eller WEAPONS_PLAYER.rpf`;
const SV_LINUX_ARCHIVES = 'x64/audio/sfx/RESIDENT.rpf eller WEAPONS_PLAYER.rpf';

const sv = {
  name: NAMES.sv,
  version: (v) => `Version ${v}`,
  update: (v) => `Ny version ${v} finns.`,
  updateLink: 'Hämta',
  game: {
    title: 'Spelet',
    found: 'GTA V hittades',
    notFound: 'GTA V hittades inte',
    chosen: 'Mappen är vald av dig',
    notFoundBody: 'Programmet letade i Epic Games (standardmapparna och Epic Games Launchers lista över installerade spel), Steam och Rockstar Games Launcher. Välj mappen själv: den som har GTA5.exe och x64\\audio\\sfx i sig.',
    foundThrough: (place) => `Hittat via ${place}`,
    foundInDefault: 'Hittat i en vanlig installationsmapp',
    places: {
      rockstar: 'Rockstar Games Launcher',
      steam: 'Steam',
      epic: 'Epic Games Launcher',
      heroic: 'Heroic',
      lutris: 'Lutris',
      bottles: 'Bottles',
      wine: 'Wine',
    },
    change: 'Byt mapp',
    useFound: 'Använd den hittade mappen',
    foundBySearch: 'Programmet hittade',
    useFoundAsk: ({ found, chosen }) => `Använda mappen som programmet hittade, ${found}? Mappen du valde, ${chosen}, glöms.`,
    useFoundYes: 'Använd den',
    pickerTitle: 'Välj mappen med GTA V',
    checking: 'Kontrollerar mappen \u2026',
  },
  archives: {
    title: 'Ljudarkiven',
    state: {
      untouched: 'Orört av programmet',
      original: 'Original',
      changed: 'Ändrat',
      missing: 'Saknas',
    },
    restore: 'Återställ original',
    restoring: 'Återställer \u2026',
    restored: (name) => `${name} är originalet igen, kontrollerat mot hashen.`,
    backups: (n) => (n === 1 ? '1 säkerhetskopia' : `${n} säkerhetskopior`),
    showBackups: 'Visa säkerhetskopior',
    original: 'Originalet ligger bredvid arkivet',
    noOriginal: 'Ingen originalkopia än: programmet tar en innan det skriver första gången.',
    replaced: 'Arkivet har bytts ut utanför programmet, troligen av en speluppdatering.',
    restoreAsk: (name) => `Återställa ${name}? Ljuden som skrivits in i arkivet tas bort. En säkerhetskopia av arkivet som det är nu sparas.`,
    restoreMissingAsk: (name) => `Lägga tillbaka ${name} från originalkopian? Arkivet saknas i spelmappen.`,
    restoreYes: 'Återställ',
    force: 'Lägg tillbaka originalet ändå',
    forceAsk: (name) => `${name} har bytts ut utanför programmet, troligen av en speluppdatering, och har en annan längd än originalet. En vanlig återställning lämnar det som det är. Lägga tillbaka originalet ändå? Uppdateringen tas bort ur spelet (en säkerhetskopia av den sparas), och startprogrammet kan ladda ner den igen.`,
    forceYes: 'Lägg tillbaka ändå',
    soundsKept: 'Dina ljud finns kvar under Dina ljud och kan läggas tillbaka efteråt.',
    kept: 'Arkivet som det var sparades här:',
    revealFailed: 'Mappen kunde inte öppnas. Säkerhetskopiorna ligger här:',
  },
  containers: {
    title: 'Ljudfiler i spelet',
    lead: 'De filer programmet når utan spelets nycklar. Namnen kommer från ordningen i arkivet och från ljud vi känner igen.',
    open: 'öppna',
    probably: 'troligen',
    probablyWhy: 'namnet är gissat utifrån ljuden, inte läst ur arkivet.',
    unknown: 'Okänd fil',
    sounds: (n) => (n === 1 ? '1 ljud' : `${n} ljud`),
    seconds: (s) => `${oneDecimal(s, 'sv')} s`,
    rate: (hz) => `${oneDecimal(hz / 1000, 'sv')} kHz`,
    bytes: (b) => `${wholeKilobytes(b)} kB`,
    maxLength: 'Plats för',
    unreachable: 'Inte åtkomliga',
    unreachableWhy: 'Ligger krypterade i arkivet, eller är en av de onamngivna filerna ovan. Programmet kan inte läsa eller ändra dem.',
    none: 'Inga öppna ljudfiler hittades.',
    loading: 'Läser arkiven \u2026',
  },
  sounds: {
    title: 'Dina ljud',
    lead: 'Varje ljud som skrivs in i spelet sparas här, så att det kan läggas tillbaka när spelets egna filer kommer tillbaka.',
    none: 'Programmet har inte sparat några ljud än.',
    state: {
      inPlace: 'På plats',
      takenOut: 'Borttaget',
      noRoom: 'Får inte plats',
      gone: 'Filen finns inte',
    },
    archiveMissing: 'Arkivet saknas',
    stateWhy: {
      takenOut: 'Spelets egen fil ligger där igen. Ljudet kan läggas tillbaka.',
      noRoom: (room) => `Spelets fil är nu bara ${wholeKilobytes(room)} kB, kortare än ljudet.`,
      gone: 'Ingen fil i arkivet är den som ljudet ersatte.',
      heldByOtherSound: 'Varje fil i arkivet som ljudet kan ersätta har ett annat av dina ljud på plats, och det skrivs aldrig över.',
      restored: 'Borttaget av din återställning. Ljudet finns kvar och kan läggas tillbaka.',
      archiveMissing: 'Arkivet saknas: återställ det eller låt startprogrammet lägga tillbaka det.',
    },
    streamId: (ids) => `Ljud-id ${[ids].flat().join(', ')}`,
    written: (when, by) => `skrevs ${when} av ${by}`,
    putBack: 'Lägg tillbaka',
    putBackAll: 'Lägg tillbaka alla',
    puttingBack: 'Lägger tillbaka \u2026',
    updateSeen: 'Spelets egna filer har kommit tillbaka, troligen genom en uppdatering eller startprogrammets filkontroll. Dina ljud finns kvar här och kan läggas tillbaka.',
    putBackDone: (done) => (done === 1 ? '1 ljud lades tillbaka.' : `${done} ljud lades tillbaka.`),
    notPutBack: (n) => (n === 1 ? '1 ljud kunde inte läggas tillbaka:' : `${n} ljud kunde inte läggas tillbaka:`),
    outcome: {
      noRoom: 'får inte plats',
      gone: 'filen finns inte i arkivet',
      inPlace: 'redan på plats',
      heldByOtherSound: 'varje fil det kan ersätta har ett annat av dina ljud på plats',
    },
    dropped: (cap) => `För att hålla sig under ${Math.round(cap / 1048576)} MB släppte programmet de äldsta ljuden det hade sparat:`,
  },
  pairing: {
    title: 'Parkoppling',
    lead: `Öppna Tonvalvet på ${SITE_HOST}, välj Programmet och skriv in koden. Koden byts när den använts.`,
    port: (p) => `Programmet lyssnar på 127.0.0.1, port ${p}`,
    newCode: 'Ny kod',
    forget: 'Glöm parkopplingarna',
    paired: (n) => {
      if (n === 0) return 'Ingen sida parkopplad';
      return n === 1 ? '1 sida parkopplad' : `${n} sidor parkopplade`;
    },
    forgetFailed: 'Att parkopplingarna glömts kunde inte sparas. Sajterna är utestängda bara tills programmet avslutas.',
    forgetAsk: 'Glömma alla parkopplade sajter? Var och en måste parkoppla igen med en ny kod innan den når programmet.',
    forgetYes: 'Glöm dem',
    forgotten: (n) => {
      if (n === 0) return 'Ingen sida var parkopplad, så ingen stängdes ute.';
      return n === 1 ? '1 sida stängdes ute. Den måste parkoppla igen med en kod.' : `${n} sidor stängdes ute. De måste parkoppla igen med en kod.`;
    },
    forgottenSome: 'Parkopplingarna glömdes. Sajterna måste parkoppla igen med en kod.',
    renewed: 'Koden byttes efter för många felaktiga försök. Var det inte du som skrev, försökte något annat på den här datorn parkoppla.',
    local: 'Sajten pratar bara med programmet på den här datorn. Inget skickas någon annanstans.',
  },
  log: {
    title: 'Logg',
    empty: 'Inget skrivet än.',
    kinds: {
      original: (entry) => `Originalkopia av ${entry.archive} togs`,
      patch: (entry) => `${patchSubject(entry, 'fil')} skrevs in i ${entry.archive} (${wholeKilobytes(entry.bytes ?? 0)} kB)`,
      restore: (entry) => {
        if (entry.was === 'missing') return `${entry.archive} lades tillbaka från originalkopian (arkivet saknades)`;
        if (entry.was === 'replaced') return `${entry.archive} återställdes till originalet över en uppdatering`;
        if (entry.noBackup) return `${entry.archive} återställdes till originalet utan kopia (disken var full)`;
        return `${entry.archive} återställdes till originalet`;
      },
    },
    by: {
      app: 'programmet',
      site: 'sajten',
    },
    backup: 'Kopia',
    kept: 'Sparad',
  },
  confirm: {
    cancel: 'Avbryt',
  },
  notice: {
    details: 'Detaljer',
    copy: 'Kopiera sökvägen',
    copied: 'Kopierad',
    copyByHand: 'Markerad: tryck Ctrl+C',
    close: 'Stäng',
    chooseAgain: 'Välj igen',
  },
  warnings: {
    title: 'Att tänka på',
    items: [
      'Ett nytt ljud får inte vara längre än originalets plats. Tonvalvet kontrollerar längden innan något skrivs.',
      'Tio filer i RESIDENT.rpf ligger krypterade i arkivet (bland annat melee, doors, frontend) och går inte att nå.',
      'Servrar med sv_pureLevel 2 tillåter inga ändrade klientfiler.',
      'Rockstar Games Launcher kan återställa ändrade filer när Story Mode startas. FiveM gör det inte.',
      'Spela aldrig GTA Online med ändrade filer.',
      'Programmet tar en kopia av arkivet innan det skriver. Originalet ligger bredvid arkivet, daterade kopior i programmets mapp.',
    ],
  },
  notDone: {
    SOUND_NOT_KEPT: 'Ljudet skrevs in men kunde inte sparas, så det går inte att lägga tillbaka senare.',
    JOURNAL_NOT_WRITTEN: 'Ändringen gjordes men kunde inte skrivas in i loggen.',
    BACKUP_NOT_MADE: 'Det fanns inte plats för en kopia av arkivet som det var, så ingen togs. Arkivet innehöll bara originalet och ljud som programmet har sparat, och de kan läggas tillbaka.',
    PAIRING_NOT_SAVED: 'Parkopplingen kunde inte sparas och gäller bara tills programmet avslutas.',
  },
  errors: {
    NO_GAME: 'Spelet hittades inte.',
    ARCHIVE_MISSING: 'Arkivet saknas.',
    NO_ORIGINAL: 'Programmet har inte skrivit till det här arkivet, så det finns inget original att lägga tillbaka.',
    ORIGINAL_MISSING: 'Originalkopian bredvid arkivet är borta.',
    ORIGINAL_TAMPERED: 'Originalkopian stämmer inte längre med sin hash och lades inte tillbaka.',
    VERIFY_FAILED: 'Arkivet stämde inte med originalet efter återställningen.',
    ARCHIVE_REPLACED: 'Arkivet har bytts ut utanför programmet, kanske av en speluppdatering, och har en annan längd än originalet. Det lades inte tillbaka, så uppdateringen finns kvar.',
    PARTLY_WRITTEN: 'Skrivningen misslyckades halvvägs och de gamla byten kunde inte läggas tillbaka. Arkivet kan vara delvis ändrat: återställ det.',
    NOT_GAME_FOLDER: 'Mappen har inget x64\\audio\\sfx\\RESIDENT.rpf eller WEAPONS_PLAYER.rpf i sig.',
    NO_SUCH_SOUND: 'Programmet har inte sparat det ljudet.',
    IO: 'Filen kunde inte läsas eller skrivas.',
  },
  failures: svFailures(SV_WINDOWS_ARCHIVES),
};

const en = {
  name: NAMES.en,
  version: (v) => `Version ${v}`,
  update: (v) => `Version ${v} is out.`,
  updateLink: 'Get it',
  game: {
    title: 'The game',
    found: 'GTA V found',
    notFound: 'GTA V not found',
    chosen: 'Folder chosen by you',
    notFoundBody: 'The program looked in Epic Games (the usual folders and the Epic Games Launcher\'s list of installed games), Steam and the Rockstar Games Launcher. Choose the folder yourself: the one with GTA5.exe and x64\\audio\\sfx in it.',
    foundThrough: (place) => `Found through ${place}`,
    foundInDefault: 'Found in a usual install folder',
    places: {
      rockstar: 'the Rockstar Games Launcher',
      steam: 'Steam',
      epic: 'the Epic Games Launcher',
      heroic: 'Heroic',
      lutris: 'Lutris',
      bottles: 'Bottles',
      wine: 'Wine',
    },
    change: 'Change folder',
    useFound: 'Use the folder found',
    foundBySearch: 'The program found',
    useFoundAsk: ({ found, chosen }) => `Use the folder the program found, ${found}? The folder you chose, ${chosen}, is dropped.`,
    useFoundYes: 'Use it',
    pickerTitle: 'Choose the GTA V folder',
    checking: 'Checking the folder \u2026',
  },
  archives: {
    title: 'The sound archives',
    state: {
      untouched: 'Untouched by the program',
      original: 'Original',
      changed: 'Changed',
      missing: 'Missing',
    },
    restore: 'Restore original',
    restoring: 'Restoring \u2026',
    restored: (name) => `${name} is the original again, checked against its hash.`,
    backups: (n) => (n === 1 ? '1 backup' : `${n} backups`),
    showBackups: 'Show backups',
    original: 'The original lies beside the archive',
    noOriginal: 'No original copy yet: the program takes one before its first write.',
    replaced: 'The archive was replaced outside the program, probably by a game update.',
    restoreAsk: (name) => `Restore ${name}? The sounds written into this archive are taken out; a backup of it as it is now is kept.`,
    restoreMissingAsk: (name) => `Put ${name} back from its original copy? The archive is missing from the game folder.`,
    restoreYes: 'Restore',
    force: 'Put the original back anyway',
    forceAsk: (name) => `${name} was replaced outside the program, probably by a game update, and differs in length from the original. A plain restore leaves it as it is. Put the original back anyway? The update is undone (a backup of it is kept), and the launcher may download it again.`,
    forceYes: 'Put it back anyway',
    soundsKept: 'Your sounds stay kept under Your sounds and can be put back afterwards.',
    kept: 'The archive as it was is kept here:',
    revealFailed: 'The folder could not be opened. The backups are here:',
  },
  containers: {
    title: 'Sound files in the game',
    lead: 'The files the program reaches without the game\'s keys. The names come from the archive\'s order and from sounds we recognise.',
    open: 'open',
    probably: 'probably',
    probablyWhy: 'a name guessed from the sounds, not read from the archive.',
    unknown: 'Unknown file',
    sounds: (n) => (n === 1 ? '1 sound' : `${n} sounds`),
    seconds: (s) => `${oneDecimal(s, 'en')} s`,
    rate: (hz) => `${oneDecimal(hz / 1000, 'en')} kHz`,
    bytes: (b) => `${wholeKilobytes(b)} kB`,
    maxLength: 'Room for',
    unreachable: 'Out of reach',
    unreachableWhy: 'Stored encrypted in the archive, or one of the unnamed files above. The program cannot read or change them.',
    none: 'No open sound files found.',
    loading: 'Reading the archives \u2026',
  },
  sounds: {
    title: 'Your sounds',
    lead: 'Every sound written into the game is kept here, so that it can be put back when the game\'s own files return.',
    none: 'No sounds kept yet.',
    state: {
      inPlace: 'In place',
      takenOut: 'Taken out',
      noRoom: 'No room',
      gone: 'Gone',
    },
    archiveMissing: 'Archive missing',
    stateWhy: {
      takenOut: 'The game\'s own file is back in its place. The sound can be put back.',
      noRoom: (room) => `The game\'s file is now only ${wholeKilobytes(room)} kB, shorter than the sound.`,
      gone: 'No file in the archive is the one the sound replaced.',
      heldByOtherSound: 'Every file in the archive the sound can replace holds another of your sounds in place, which is never written over.',
      restored: 'Taken out by your restore. The sound is kept and can be put back.',
      archiveMissing: 'The archive is missing: restore it or let the launcher bring it back.',
    },
    streamId: (ids) => `Sound id ${[ids].flat().join(', ')}`,
    written: (when, by) => `written ${when} by ${by}`,
    putBack: 'Put back',
    putBackAll: 'Put back all',
    puttingBack: 'Putting back \u2026',
    updateSeen: 'The game\'s own files have returned, probably through an update or the launcher\'s file check. Your sounds are kept here and can be put back.',
    putBackDone: (done) => (done === 1 ? '1 sound put back.' : `${done} sounds put back.`),
    notPutBack: (n) => (n === 1 ? '1 sound was not put back:' : `${n} sounds were not put back:`),
    outcome: {
      noRoom: 'no room',
      gone: 'its file is not in the archive',
      inPlace: 'already in place',
      heldByOtherSound: 'every file it can replace holds another of your sounds in place',
    },
    dropped: (cap) => `To stay under ${Math.round(cap / 1048576)} MB the program let its oldest kept sounds go:`,
  },
  pairing: {
    title: 'Pairing',
    lead: `Open the sound editor on ${SITE_HOST}, choose the program and type the code. The code changes once used.`,
    port: (p) => `The program listens on 127.0.0.1, port ${p}`,
    newCode: 'New code',
    forget: 'Forget pairings',
    paired: (n) => {
      if (n === 0) return 'No site paired';
      return n === 1 ? '1 site paired' : `${n} sites paired`;
    },
    forgetFailed: 'Forgetting the pairings could not be saved. The sites are shut out only until the program ends.',
    forgetAsk: 'Forget every paired site? Each must pair again with a new code before it can reach the program.',
    forgetYes: 'Forget them',
    forgotten: (n) => {
      if (n === 0) return 'No site was paired, so none was shut out.';
      return n === 1 ? '1 site was shut out. It must pair again with a code.' : `${n} sites were shut out. They must pair again with a code.`;
    },
    forgottenSome: 'The pairings were forgotten. The sites must pair again with a code.',
    renewed: 'The code changed after too many wrong tries. If that was not you typing, something else on this computer tried to pair.',
    local: 'The site talks only to the program on this computer. Nothing is sent anywhere else.',
  },
  log: {
    title: 'Log',
    empty: 'Nothing written yet.',
    kinds: {
      original: (entry) => `Original copy of ${entry.archive} taken`,
      patch: (entry) => `${patchSubject(entry, 'file')} written into ${entry.archive} (${wholeKilobytes(entry.bytes ?? 0)} kB)`,
      restore: (entry) => {
        if (entry.was === 'missing') return `${entry.archive} put back from its original copy (the archive was missing)`;
        if (entry.was === 'replaced') return `${entry.archive} restored to the original over an update`;
        if (entry.noBackup) return `${entry.archive} restored to the original without a backup (the disk was full)`;
        return `${entry.archive} restored to the original`;
      },
    },
    by: {
      app: 'the program',
      site: 'the site',
    },
    backup: 'Copy',
    kept: 'Kept',
  },
  confirm: {
    cancel: 'Cancel',
  },
  notice: {
    details: 'Details',
    copy: 'Copy the path',
    copied: 'Copied',
    copyByHand: 'Selected: press Ctrl+C',
    close: 'Close',
    chooseAgain: 'Choose again',
  },
  warnings: {
    title: 'Keep in mind',
    items: [
      'A new sound may not be longer than the original\'s slot. The sound editor checks the length before anything is written.',
      'Ten files in RESIDENT.rpf are stored encrypted inside the archive (melee, doors, frontend among them) and cannot be reached.',
      'Servers with sv_pureLevel 2 refuse changed client files.',
      'The Rockstar Games Launcher may restore changed files when Story Mode starts. FiveM does not.',
      'Never play GTA Online with changed files.',
      'The program copies the archive before it writes. The original lies beside the archive, dated copies in the program\'s folder.',
    ],
  },
  notDone: {
    SOUND_NOT_KEPT: 'The sound was written but could not be kept, so it cannot be put back later.',
    JOURNAL_NOT_WRITTEN: 'The change was made but could not be written to the log.',
    BACKUP_NOT_MADE: 'There was no room for a copy of the archive as it was, so none was made. The archive held only the original and your kept sounds, which can be put back.',
    PAIRING_NOT_SAVED: 'The pairing could not be saved and lasts only until the program ends.',
  },
  errors: {
    NO_GAME: 'The game was not found.',
    ARCHIVE_MISSING: 'The archive is missing.',
    NO_ORIGINAL: 'The program has not written to this archive, so there is no original to put back.',
    ORIGINAL_MISSING: 'The original copy beside the archive is gone.',
    ORIGINAL_TAMPERED: 'The original copy no longer matches its hash and was not put back.',
    VERIFY_FAILED: 'The archive did not match the original after the restore.',
    ARCHIVE_REPLACED: 'The archive was replaced outside the program, perhaps by a game update, and differs in length from the original. It was not put back, so the update stays.',
    PARTLY_WRITTEN: 'The write failed halfway and the old bytes could not be put back. The archive may be partly changed: restore it.',
    NOT_GAME_FOLDER: 'The folder has no x64\\audio\\sfx\\RESIDENT.rpf or WEAPONS_PLAYER.rpf in it.',
    NO_SUCH_SOUND: 'The sound is not among those kept.',
    IO: 'The file could not be read or written.',
  },
  failures: enFailures(WINDOWS_ARCHIVES),
};

export const TEXTS = deepFreeze({ sv, en });

export const SYSTEMS = Object.freeze(['windows', 'linux']);

// The texts above speak of Windows; on Linux the search looks in Steam, Heroic, Lutris, Bottles and Wine, and
// paths use '/'.
const LINUX_TEXTS = {
  sv: {
    game: {
      notFoundBody: 'Programmet letade i Steams bibliotek (~/.steam/steam, ~/.local/share/Steam, Steam från Debian, Snap och Flatpak, och biblioteken som Steam listar), bland spelen i Heroic och Lutris, i flaskorna i Bottles och i Wine-prefixet ~/.wine (eller $WINEPREFIX). Välj mappen själv: den som har GTA5.exe och x64/audio/sfx i sig.',
    },
    errors: { NOT_GAME_FOLDER: 'Mappen har inget x64/audio/sfx/RESIDENT.rpf eller WEAPONS_PLAYER.rpf i sig.' },
    failures: { NOT_GAME_FOLDER: svFailures(SV_LINUX_ARCHIVES).NOT_GAME_FOLDER },
  },
  en: {
    game: {
      notFoundBody: 'The program looked in Steam\'s libraries (~/.steam/steam, ~/.local/share/Steam, Debian\'s, Snap and Flatpak Steam, and the libraries Steam lists), in the games of Heroic and Lutris, in the bottles of Bottles and in the Wine prefix ~/.wine (or $WINEPREFIX). Choose the folder yourself: the one with GTA5.exe and x64/audio/sfx in it.',
    },
    errors: { NOT_GAME_FOLDER: 'The folder has no x64/audio/sfx/RESIDENT.rpf or WEAPONS_PLAYER.rpf in it.' },
    failures: { NOT_GAME_FOLDER: enFailures(LINUX_ARCHIVES).NOT_GAME_FOLDER },
  },
};

function merged(base, changes) {
  const out = { ...base };
  for (const [key, value] of Object.entries(changes)) {
    out[key] = typeof value === 'object' && value !== null ? merged(base[key], value) : value;
  }
  return out;
}

const TABLES = deepFreeze({
  windows: { sv: TEXTS.sv, en: TEXTS.en },
  linux: { sv: merged(TEXTS.sv, LINUX_TEXTS.sv), en: merged(TEXTS.en, LINUX_TEXTS.en) },
});

// The system the window runs on, told by its web view's user agent.
export function systemOf(userAgent) {
  return typeof userAgent === 'string' && userAgent.includes('Windows') ? 'windows' : 'linux';
}

// The text table of a language on a system.
export function textsFor(lang, system) {
  return TABLES[SYSTEMS.includes(system) ? system : 'windows'][lang === 'sv' ? 'sv' : 'en'];
}

// A failure as the page shows it: the page's own sentence for its code, with the facts it carries, as the
// heading, and the program's English message (which names the step, the file and the reason) as its details,
// when it says more than the heading.
export function failureParts(t, failure) {
  const heading = failureText(t, failure);
  const message = failure !== null && typeof failure === 'object' ? failure.message : undefined;
  const details = typeof message === 'string' && message !== '' && message !== heading ? message : '';
  return { heading, details };
}

// The facts a failure or warning carries, when it carries an object of them.
export function factsOf(failure) {
  const facts = failure !== null && typeof failure === 'object' ? failure.facts : undefined;
  return facts !== null && typeof facts === 'object' && !Array.isArray(facts) ? facts : null;
}

// The text for a failure: the table's sentence with the failure's facts, else the table's own text for a known
// code, else its message, else the value as text.
export function failureText(t, failure) {
  if (failure !== null && typeof failure === 'object') {
    const code = failure.code;
    const facts = factsOf(failure);
    if (facts && typeof code === 'string' && Object.hasOwn(t.failures, code)) {
      const told = t.failures[code](facts);
      if (typeof told === 'string') return told;
    }
    if (typeof code === 'string' && Object.hasOwn(t.errors, code)) return t.errors[code];
    if (typeof failure.message === 'string' && failure.message !== '') return failure.message;
    if (!(failure instanceof Error)) return JSON.stringify(failure) ?? String(failure);
  }
  return String(failure);
}
