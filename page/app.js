// The window's page: shows what the program sees and calls its window commands.
// Pure helpers are exported for the tests; the page starts only inside the window,
// where the shell has put `window.companion` in place before any page script runs.

import {
  DOWNLOAD_URL,
  LANGUAGES,
  TEXTS,
  UPDATE_URL,
  failureText,
  isNewer,
  startLanguage,
} from './text.js';

export const REFRESH_INTERVAL_MS = 2500;
export const LOG_LIMIT = 30;

const FIXED_WORDS = [
  ['name', (t) => t.name],
  ['game-title', (t) => t.game.title],
  ['game-change', (t) => t.game.change],
  ['game-use-found', (t) => t.game.useFound],
  ['archives-title', (t) => t.archives.title],
  ['containers-title', (t) => t.containers.title],
  ['containers-lead', (t) => t.containers.lead],
  ['log-title', (t) => t.log.title],
  ['pairing-title', (t) => t.pairing.title],
  ['pairing-lead', (t) => t.pairing.lead],
  ['pairing-new', (t) => t.pairing.newCode],
  ['pairing-forget', (t) => t.pairing.forget],
  ['pairing-local', (t) => t.pairing.local],
  ['warnings-title', (t) => t.warnings.title],
];

// Looks a key up in a text table without reaching into the object's prototype.
function lookup(table, key) {
  return typeof key === 'string' && Object.hasOwn(table, key) ? table[key] : undefined;
}

// What decides whether the listings must be asked again: each archive's path, state and presence.
export function archivesFingerprint(status) {
  return JSON.stringify(status.archives.map((a) => [a.path, a.state, a.present]));
}

export function gameStateText(t, status) {
  if (status.gameFolderChosen) return `${t.game.found}. ${t.game.chosen}`;
  return status.gameFound ? t.game.found : t.game.notFound;
}

export function stateTagStyle(state) {
  if (state === 'original') return 'ok';
  if (state === 'changed' || state === 'missing') return 'warn';
  return '';
}

export function archiveSummary(t, archive) {
  if (archive.original === null || archive.original === undefined) return t.archives.noOriginal;
  return `${t.archives.original}. ${t.archives.backups(archive.backups.length)}.`;
}

export function containerName(t, lang, info) {
  if (info.file === null || info.file === undefined) return t.containers.unknown;
  return (lang === 'sv' ? info.nameSv : info.nameEn) ?? info.file;
}

export function containerDetails(t, info) {
  const what = info.file ?? `#${info.index}`;
  const parts = [t.containers.sounds(info.streams), t.containers.seconds(info.seconds)];
  if (info.sampleRate) parts.push(t.containers.rate(info.sampleRate));
  return `${what}  ${parts.join(', ')}  ${t.containers.maxLength} ${t.containers.bytes(info.length)}`;
}

export function unreachableNames(lang, unreachable) {
  return unreachable.map((known) => (lang === 'sv' ? known.nameSv : known.nameEn)).join(', ');
}

export function logTime(time, lang) {
  const date = typeof time === 'string' ? new Date(time) : new Date(NaN);
  if (Number.isNaN(date.getTime())) return String(time ?? '');
  return date.toLocaleString(lang === 'sv' ? 'sv-SE' : 'en-GB');
}

export function logWhen(t, lang, entry) {
  return `${logTime(entry.time, lang)}  ${lookup(t.log.by, entry.by) ?? entry.by}`;
}

export function logWhat(t, entry) {
  const phrase = lookup(t.log.kinds, entry.kind);
  return phrase ? phrase(entry) : String(entry.kind);
}

// The update link opens only web addresses; anything else in the answer falls back to the download page.
export function updateLinkTarget(url) {
  if (typeof url !== 'string') return DOWNLOAD_URL;
  try {
    const protocol = new URL(url).protocol;
    return protocol === 'https:' || protocol === 'http:' ? url : DOWNLOAD_URL;
  } catch {
    return DOWNLOAD_URL;
  }
}

function element(doc, tag, className, text) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function button(doc, className, text, onClick) {
  const node = element(doc, 'button', className, text);
  node.type = 'button';
  node.addEventListener('click', onClick);
  return node;
}

// Builds the page around its environment: the shell's companion object, the document, fetch and a timer.
export function createPage({ companion, doc, fetchFn, systemLanguage, setIntervalFn }) {
  const state = {
    lang: 'en',
    t: TEXTS.en,
    status: null,
    listings: null,
    listingsStamp: '',
    busy: false,
    restoring: null,
    pairing: null,
    journal: null,
  };

  const byId = (id) => doc.getElementById(id);
  const make = (tag, className, text) => element(doc, tag, className, text);

  // Lists are rebuilt only when what they show changed, so that the periodic refresh
  // does not take away a button under the pointer, the keyboard focus or a selected path.
  const shownInputs = new Map();
  function rebuildIfChanged(id, inputs, build) {
    const key = JSON.stringify(inputs);
    if (shownInputs.get(id) === key) return;
    shownInputs.set(id, key);
    byId(id).replaceChildren(...build());
  }

  function invoke(name, args = {}) {
    try {
      return Promise.resolve(companion.invoke(name, args));
    } catch (failure) {
      return Promise.reject(failure);
    }
  }

  function setWindowTitle(text) {
    doc.title = text;
    try {
      Promise.resolve(companion.setTitle(text)).catch(() => {});
    } catch {
      // The title is a nicety; the page works without it.
    }
  }

  function showNotice(text, style) {
    const notice = byId('archives-notice');
    notice.textContent = text;
    notice.classList.remove('ok', 'bad');
    notice.classList.add(style);
    notice.classList.remove('hidden');
  }

  function hideNotice() {
    byId('archives-notice').classList.add('hidden');
  }

  function renderFixedWords() {
    const t = state.t;
    doc.documentElement.lang = state.lang;
    for (const [id, text] of FIXED_WORDS) byId(id).textContent = text(t);
    byId('warnings').replaceChildren(...t.warnings.items.map((item) => make('li', '', item)));
    for (const choice of byId('lang').querySelectorAll('button[data-lang]')) {
      choice.setAttribute('aria-pressed', String(choice.dataset.lang === state.lang));
    }
    setWindowTitle(t.name);
  }

  function renderGame() {
    const { status, t } = state;
    if (!status) return;
    byId('version').textContent = t.version(status.version);
    const line = byId('game-state');
    line.textContent = gameStateText(t, status);
    line.classList.toggle('ok', Boolean(status.gameFound));
    line.classList.toggle('warn', !status.gameFound);
    byId('game-folder').textContent = status.gameFolder ?? '';
    const help = byId('game-help');
    help.textContent = t.game.notFoundBody;
    help.classList.toggle('hidden', Boolean(status.gameFound));
    byId('game-use-found').classList.toggle('hidden', !status.gameFolderChosen);
  }

  function archiveItem(archive) {
    const t = state.t;
    const head = make('div', 'item-head');
    const tagStyle = stateTagStyle(archive.state);
    head.append(
      make('span', 'name', archive.name),
      make('span', tagStyle ? `tag ${tagStyle}` : 'tag', lookup(t.archives.state, archive.state) ?? String(archive.state)),
    );
    const text = make('div', 'item-text');
    text.append(
      head,
      make('div', 'mono', archive.present ? archive.path : t.errors.ARCHIVE_MISSING),
      make('div', 'secondary', archiveSummary(t, archive)),
    );

    const actions = make('div', 'row-actions');
    if (archive.backups.length > 0) {
      const newest = archive.backups[0];
      actions.append(button(doc, 'ghost sm', t.archives.showBackups, () => {
        invoke('reveal', { path: newest }).catch(() => {});
      }));
    }
    const restoring = state.restoring === archive.name;
    const restoreButton = button(
      doc,
      archive.state === 'changed' ? 'primary sm' : 'sm',
      restoring ? t.archives.restoring : t.archives.restore,
      () => restore(archive.name),
    );
    restoreButton.dataset.archive = archive.archive;
    restoreButton.disabled = archive.original === null || !archive.present || state.busy;
    actions.append(restoreButton);

    const item = make('li');
    item.append(text, actions);
    return item;
  }

  function renderArchives() {
    const { status, lang, busy, restoring } = state;
    if (!status) return;
    rebuildIfChanged('archives', [status.archives, lang, busy, restoring], () => status.archives.map(archiveItem));
  }

  function containerItem(info) {
    const t = state.t;
    const head = make('div', 'item-head');
    head.append(make('span', 'name', containerName(t, state.lang, info)));
    if (info.certainty === 'guess') head.append(make('span', 'tag warn', t.containers.probably));
    const text = make('div', 'item-text');
    text.append(head, make('div', 'mono', containerDetails(t, info)));
    const item = make('li');
    item.append(text);
    return item;
  }

  function unreachableItem(unreachable) {
    const t = state.t;
    const item = make('li', 'dim');
    item.title = t.containers.unreachableWhy;
    item.append(
      make('span', 'name', t.containers.unreachable),
      make('span', 'secondary unreachable-names', unreachableNames(state.lang, unreachable)),
    );
    return item;
  }

  function listingBlock(listing) {
    const t = state.t;
    const block = make('div', 'archive-block');
    block.append(make('div', 'archive-head', `${listing.name}  ${listing.containers.length} ${t.containers.open}`));
    if (!listing.present) {
      block.append(make('p', 'lead', t.errors.ARCHIVE_MISSING));
      return block;
    }
    const list = make('ul', 'items');
    list.append(...listing.containers.map(containerItem));
    if (listing.unreachable.length > 0) list.append(unreachableItem(listing.unreachable));
    block.append(list);
    return block;
  }

  function renderContainers() {
    const { t, status, listings } = state;
    const box = byId('containers');
    if (!listings) {
      const gameMissing = status !== null && !status.gameFound;
      box.replaceChildren(make('p', 'lead', gameMissing ? t.containers.none : t.containers.loading));
      return;
    }
    box.replaceChildren(...listings.map(listingBlock));
    if (listings.every((listing) => listing.containers.length === 0)) {
      box.append(make('p', 'lead', t.containers.none));
    }
  }

  function renderPairing() {
    const { pairing, t } = state;
    if (!pairing) return;
    byId('code').textContent = pairing.code;
    byId('pairing-port').textContent = t.pairing.port(pairing.port);
    byId('pairing-count').textContent = t.pairing.paired(pairing.pairedSites);
  }

  function logItem(entry) {
    const t = state.t;
    const item = make('li');
    item.append(make('div', 'when', logWhen(t, state.lang, entry)), make('div', '', logWhat(t, entry)));
    if (entry.backup !== undefined && entry.backup !== null) {
      item.append(make('div', 'mono', `${t.log.backup}: ${entry.backup}`));
    }
    return item;
  }

  function renderLog() {
    const { journal, lang, t } = state;
    if (!journal) return;
    rebuildIfChanged('log', [journal, lang], () => (
      journal.length === 0 ? [make('li', 'dim', t.log.empty)] : journal.map(logItem)
    ));
  }

  async function refresh(force) {
    try {
      const [status, pairing, journal] = await Promise.all([
        invoke('status'),
        invoke('pairing'),
        invoke('journal', { limit: LOG_LIMIT }),
      ]);
      Object.assign(state, { status, pairing, journal });
      renderGame();
      renderArchives();
      renderPairing();
      renderLog();
      const stamp = archivesFingerprint(status);
      if (force || stamp !== state.listingsStamp) {
        state.listingsStamp = stamp;
        state.listings = await invoke('listings');
        renderContainers();
      }
    } catch (failure) {
      showNotice(failureText(state.t, failure), 'bad');
    }
  }

  async function restore(name) {
    if (state.busy) return;
    state.busy = true;
    state.restoring = name;
    renderArchives();
    try {
      await invoke('restore', { archive: name });
      showNotice(state.t.archives.restored(name), 'ok');
      state.listingsStamp = '';
    } catch (failure) {
      showNotice(failureText(state.t, failure), 'bad');
    }
    state.busy = false;
    state.restoring = null;
    renderArchives();
    await refresh(true);
  }

  function changeLanguage(next, save) {
    state.lang = next;
    state.t = TEXTS[next];
    renderFixedWords();
    renderGame();
    renderArchives();
    renderContainers();
    renderPairing();
    renderLog();
    if (save) invoke('set_language', { language: next }).catch(() => {});
    refresh(false);
  }

  async function chooseGameFolder() {
    hideNotice();
    try {
      await invoke('choose_game_folder');
    } catch (failure) {
      showNotice(failureText(state.t, failure), 'bad');
      return;
    }
    state.listingsStamp = '';
    await refresh(true);
  }

  async function useFoundFolder() {
    await invoke('use_found_folder').catch(() => {});
    state.listingsStamp = '';
    await refresh(true);
  }

  async function callThenRefresh(name) {
    await invoke(name).catch(() => {});
    await refresh(false);
  }

  function attachHandlers() {
    const switcher = byId('lang');
    switcher.addEventListener('click', (event) => {
      const choice = event.target.closest('button[data-lang]');
      if (choice && switcher.contains(choice) && LANGUAGES.includes(choice.dataset.lang)) {
        changeLanguage(choice.dataset.lang, true);
      }
    });
    byId('game-change').addEventListener('click', chooseGameFolder);
    byId('game-use-found').addEventListener('click', useFoundFolder);
    byId('pairing-new').addEventListener('click', () => callThenRefresh('new_code'));
    byId('pairing-forget').addEventListener('click', () => callThenRefresh('forget_pairings'));
  }

  async function checkForUpdate(currentVersion) {
    let answer;
    try {
      const response = await fetchFn(UPDATE_URL, { cache: 'no-store' });
      if (!response.ok) return;
      answer = await response.json();
    } catch {
      return;
    }
    if (typeof answer?.version !== 'string' || !isNewer(answer.version, currentVersion)) return;
    const t = state.t;
    const link = make('a', '', t.updateLink);
    link.href = updateLinkTarget(answer.url);
    link.target = '_blank';
    link.rel = 'noreferrer';
    const chip = byId('update');
    chip.replaceChildren(`${t.update(answer.version)} `, link);
    chip.classList.remove('hidden');
  }

  async function start() {
    const firstStatus = await invoke('status').catch(() => null);
    state.status = firstStatus;
    const lang = startLanguage(firstStatus?.language ?? null, systemLanguage);
    changeLanguage(lang, false);
    doc.title = TEXTS[lang].name;
    attachHandlers();
    // Neither the first listing, which reads both archives whole, nor the update check holds up the timer.
    refresh(true);
    if (firstStatus) checkForUpdate(firstStatus.version);
    setIntervalFn(() => refresh(false), REFRESH_INTERVAL_MS);
  }

  return { start, refresh, state };
}

function startInWindow() {
  createPage({
    companion: window.companion,
    doc: document,
    fetchFn: (url, options) => window.fetch(url, options),
    systemLanguage: navigator.language ?? '',
    setIntervalFn: (callback, ms) => window.setInterval(callback, ms),
  }).start();
}

if (typeof window !== 'undefined' && window.companion && typeof document !== 'undefined') {
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', startInWindow, { once: true });
  } else {
    startInWindow();
  }
}
