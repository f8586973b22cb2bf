// The window's page: shows what the program sees and calls its window commands.
// Pure helpers are exported for the tests; the page starts only inside the window,
// where the shell has put `window.companion` in place before any page script runs.

import {
  DOWNLOAD_URL,
  LANGUAGES,
  UPDATE_URL,
  failureParts,
  factsOf,
  isNewer,
  startLanguage,
  systemOf,
  textsFor,
} from './text.js';

export const REFRESH_INTERVAL_MS = 2500;
export const LOG_LIMIT = 30;

const FIXED_WORDS = [
  ['name', (t) => t.name],
  ['game-title', (t) => t.game.title],
  ['game-change', (t) => t.game.change],
  ['game-use-found', (t) => t.game.useFound],
  ['archives-title', (t) => t.archives.title],
  ['sounds-title', (t) => t.sounds.title],
  ['sounds-lead', (t) => t.sounds.lead],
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

// What decides whether the listings must be asked again: each archive's path, state, presence and version
// (size and modification time), so that every write shows, also into an archive that already reads changed.
export function archivesFingerprint(status) {
  return JSON.stringify(status.archives.map((a) => [a.path, a.state, a.present, a.size ?? null, a.modifiedUs ?? null]));
}

export function gameStateText(t, status) {
  if (status.gameFolderChosen) return `${t.game.found}. ${t.game.chosen}`;
  return status.gameFound ? t.game.found : t.game.notFound;
}

// Where the search found the game folder in use, in words; nothing for a folder the player chose, or none.
export function foundThroughText(t, status) {
  const place = status.gameFound ? status.foundThrough : undefined;
  if (place === 'default') return t.game.foundInDefault;
  const name = lookup(t.game.places, place);
  return name === undefined ? '' : t.game.foundThrough(name);
}

// The search found a game folder other than the one the player chose.
export function offeredFolder(status) {
  const found = status.foundFolder;
  return status.gameFolderChosen && typeof found === 'string' && found !== '' && found !== status.gameFolder
    ? found : null;
}

export function stateTagStyle(state) {
  if (state === 'original') return 'ok';
  if (state === 'changed' || state === 'missing') return 'warn';
  return '';
}

const hasOriginal = (archive) => archive.original !== null && archive.original !== undefined;

// The program tells when the archive's length differs from its original's, which no write of the program
// makes: a game update replaced it, and only the forced restore puts the original back.
export function replacedFromOutside(archive) {
  return archive.replaced === true;
}

export function archiveSummary(t, archive) {
  if (!hasOriginal(archive)) return t.archives.noOriginal;
  const summary = `${t.archives.original}. ${t.archives.backups(archive.backups.length)}.`;
  return replacedFromOutside(archive) ? `${t.archives.replaced} ${summary}` : summary;
}

// A restore has something to do: an original to put back, over an archive that is not it (or is gone).
export function canRestore(archive) {
  return hasOriginal(archive) && archive.state !== 'original' && archive.path !== '';
}

export function containerName(t, lang, info) {
  if (info.file === null || info.file === undefined) return t.containers.unknown;
  return (lang === 'sv' ? info.nameSv : info.nameEn) ?? info.file;
}

export function containerDetails(t, info) {
  const what = info.file ?? `#${info.index}`;
  const parts = [t.containers.sounds(info.streams), t.containers.seconds(info.seconds)];
  if (info.sampleRate) parts.push(t.containers.rate(info.sampleRate));
  const room = typeof info.room === 'number' ? info.room : info.length;
  return `${what}  ${parts.join(', ')}  ${t.containers.maxLength} ${t.containers.bytes(room)}`;
}

export function unreachableNames(lang, unreachable) {
  return unreachable.map((known) => (lang === 'sv' ? known.nameSv : known.nameEn)).join(', ');
}

// A path's pieces, each ending after a separator, so that a long path wraps between folders, not inside names.
export function pathPieces(text) {
  return String(text).match(/[^/\\]*(?:[/\\]|$)/g).filter((piece) => piece !== '');
}

// The folder that holds a file, by the path's own separators.
export function parentFolder(path) {
  const at = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return at > 0 ? path.slice(0, at) : path;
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

// A kept sound by its container's name in the page's language, else its file name, else its stream ids.
export function soundName(t, lang, sound) {
  const named = lang === 'sv' ? sound.nameSv : sound.nameEn;
  return named ?? sound.file ?? t.sounds.streamId(sound.streamIds ?? []);
}

export function soundDetails(t, lang, sound) {
  const by = lookup(t.log.by, sound.by) ?? String(sound.by);
  const parts = [t.containers.bytes(sound.length), t.sounds.written(logTime(sound.writtenAt, lang), by)];
  return sound.file ? [sound.file, ...parts].join('  ') : parts.join('  ');
}

export function soundWhy(t, sound) {
  if (sound.reason === 'archiveMissing') return t.sounds.stateWhy.archiveMissing;
  if (sound.state === 'takenOut' && sound.reason === 'restored') return t.sounds.stateWhy.restored;
  if (sound.state === 'noRoom') return t.sounds.stateWhy.noRoom(sound.room ?? 0);
  if (sound.state === 'gone' && sound.reason === 'heldByOtherSound') return t.sounds.stateWhy.heldByOtherSound;
  const why = lookup(t.sounds.stateWhy, sound.state);
  return typeof why === 'string' ? why : '';
}

// The state word, or that the archive itself is missing, whatever the state word.
export function soundStateText(t, sound) {
  if (sound.reason === 'archiveMissing') return t.sounds.archiveMissing;
  return lookup(t.sounds.state, sound.state) ?? String(sound.state);
}

export function soundStateStyle(state, reason) {
  if (reason === 'archiveMissing') return 'warn';
  if (state === 'inPlace') return 'ok';
  if (state === 'takenOut' || state === 'noRoom') return 'warn';
  return '';
}

const outOfPlace = (sound) => sound.state === 'takenOut' || sound.state === 'noRoom';

// A sound the player can put back: taken out, and its archive there to write into.
export const canPutBack = (sound) => sound.state === 'takenOut' && sound.reason !== 'archiveMissing';

const timeOf = (text) => (typeof text === 'string' ? Date.parse(text) : NaN);

// The journal's time is whole seconds, written after the bytes; an archive changed later than this after the
// program's last entry for it was changed by something else.
const JOURNAL_SLACK_MS = 2000;

// The program's own last change to the archive is a write that came after the sound's (the site's next sound,
// or a put back), and nothing changed the archive since: that write, not the game, took the sound out.
function takenOutByOwnWrite(journal, archive, sound) {
  const latest = Array.isArray(journal) ? journal.find((entry) => entry?.archive === archive.name) : undefined;
  if (latest?.kind !== 'patch' || !(timeOf(latest.time) > timeOf(sound.writtenAt))) return false;
  const modified = typeof archive.modifiedUs === 'number' ? archive.modifiedUs / 1000 : NaN;
  return !(modified > timeOf(latest.time) + JOURNAL_SLACK_MS);
}

// The game's own files returned: a kept sound was taken out by something other than the player's own restore
// or the program's own later writes (an update, the launcher's file check, whether or not the exact original
// came back), or a restore was refused because the archive was replaced.
export function gameUpdateSeen(status, sounds, journal, restoreRefusedAsReplaced) {
  if (restoreRefusedAsReplaced) return true;
  if (!status || !sounds) return false;
  return sounds.archives.some((kept) => {
    const archive = status.archives.find((a) => a.archive === kept.archive) ?? { name: kept.name };
    return kept.sounds.some((sound) => outOfPlace(sound) && sound.reason !== 'restored'
      && sound.reason !== 'archiveMissing' && !takenOutByOwnWrite(journal, archive, sound));
  });
}

// What a put back did, as a notice: how many went back, and why each other one did not.
export function putBackSummary(t, lang, report) {
  const results = Array.isArray(report?.sounds) ? report.sounds : [];
  const done = results.filter((r) => r.outcome === 'putBack').length;
  const missed = results.filter((r) => r.outcome !== 'putBack' && r.outcome !== 'inPlace');
  const reason = (r) => {
    if (r.outcome === 'gone' && r.reason === 'heldByOtherSound') return t.sounds.outcome.heldByOtherSound;
    if (r.outcome !== 'failed') return lookup(t.sounds.outcome, r.outcome) ?? String(r.outcome);
    return failureParts(t, r.error).heading;
  };
  const heading = t.sounds.putBackDone(done) + (missed.length ? ` ${t.sounds.notPutBack(missed.length)}` : '');
  const detail = missed.map((r) => `${soundName(t, lang, r)}: ${reason(r)}`).join('\n');
  const details = missed.filter((r) => r.outcome === 'failed').map((r) => failureParts(t, r.error).details)
    .filter((message) => message !== '');
  return { style: missed.length ? 'bad' : 'ok', heading, detail, details };
}

// What an action could not do besides (a reply's "warnings"): per warning the page's own sentence for a known
// code as its line, and the program's English message, which names the file and the reason, for the details.
export function warningParts(t, warnings) {
  if (!Array.isArray(warnings)) return [];
  return warnings.map((warning) => {
    const known = typeof warning?.code === 'string' ? lookup(t.notDone, warning.code) : undefined;
    const message = typeof warning?.message === 'string' ? warning.message : '';
    if (typeof known !== 'string') return { line: message || String(warning?.code ?? warning), details: '' };
    return { line: known, details: message };
  });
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

// Fills a node with a path that wraps only at its separators, after an optional label.
function fillPath(doc, node, text, label) {
  const parts = label ? [`${label} `] : [];
  for (const piece of pathPieces(text)) parts.push(piece, ...(/[/\\]$/.test(piece) ? [doc.createElement('wbr')] : []));
  node.replaceChildren(...parts);
  return node;
}

// Fills a node with a sentence that may hold paths, with a break allowed after each separator, so that a
// path inside it wraps between folders rather than inside a name.
function fillSentence(doc, node, text) {
  const parts = [];
  for (const piece of String(text).split(/(?<=[/\\])/)) parts.push(piece, doc.createElement('wbr'));
  parts.pop();
  node.replaceChildren(...parts);
  return node;
}

// A monospaced, selectable path.
function pathElement(doc, tag, text, label) {
  return fillPath(doc, element(doc, tag, 'mono path'), text, label);
}

// Builds the page around its environment: the shell's companion object, the document, fetch and a timer.
export function createPage({ companion, doc, fetchFn, systemLanguage, system, setIntervalFn }) {
  const state = {
    lang: 'en',
    t: textsFor('en', system),
    status: null,
    listings: null,
    listingsStamp: '',
    busy: false,
    restoring: null,
    picking: false,
    checkingFolder: null,
    pairing: null,
    journal: null,
    notice: null,
    revealNotice: null,
    dialog: null,
    update: null,
    sounds: null,
    puttingBack: null,
    restoreRefusedAsReplaced: false,
  };

  const byId = (id) => doc.getElementById(id);
  const make = (tag, className, text) => element(doc, tag, className, text);

  // Parts of the page are rebuilt only when what they show changed, so that the periodic refresh touches
  // nothing in the document when nothing changed: no layout and no repaint, no button taken away under
  // the pointer, no keyboard focus or selected path lost.
  const shownInputs = new Map();
  function changedSince(id, inputs) {
    const key = JSON.stringify(inputs);
    if (shownInputs.get(id) === key) return false;
    shownInputs.set(id, key);
    return true;
  }
  function rebuildIfChanged(id, inputs, build) {
    if (changedSince(id, inputs)) byId(id).replaceChildren(...build());
  }
  function setText(id, text) {
    const node = byId(id);
    if (node.textContent !== text) node.textContent = text;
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

  // Notices. A notice is kept as what it says, a function of the text table that draws its words, so that
  // a language switch draws it again, buttons included. A notice belongs to the action that made it: the next
  // action takes it away, and so does any change of the archives it speaks of (seen by the first refresh after
  // it settled on a fingerprint). A notice about a failed refresh goes as soon as a refresh works again.
  // The path a Show backups could not open has a place of its own, so that it never takes another notice away.
  const NOTICE_PLACES = ['archives-notice', 'sounds-notice', 'pairing-notice'];
  const REVEAL_PLACE = 'reveal-notice';

  // The program's English messages, behind a toggle that keeps its state while the notice is drawn again.
  function detailsToggle(t, messages, open) {
    const toggle = make('details', 'notice-details');
    toggle.open = open;
    toggle.append(make('summary', '', t.notice.details), make('div', 'mono', messages.join('\n')));
    return toggle;
  }

  function noticeContent(words, openDetails) {
    const t = state.t;
    const parts = [fillSentence(doc, make('div', 'notice-heading'), words.heading)];
    if (words.detail) parts.push(words.detailIsPath ? pathElement(doc, 'div', words.detail) : make('div', 'mono', words.detail));
    for (const line of words.warnings ?? []) parts.push(fillSentence(doc, make('div', 'notice-warning'), line));
    const messages = (words.details ?? []).filter((message) => message !== '');
    if (messages.length) parts.push(detailsToggle(t, messages, openDetails));
    if (words.actions?.length) {
      const row = make('div', 'row-actions notice-actions');
      row.append(...words.actions.map(({ text, onClick, primary }) => button(doc, primary ? 'sm primary' : 'sm', text, onClick)));
      parts.push(row);
    }
    return parts;
  }

  // Draws a notice in its place in the page's language, keeping an open details toggle open.
  function drawNotice(notice) {
    const node = byId(notice.place);
    const open = Boolean(node.querySelector('details[open]')) && node.dataset.drawn === notice.id;
    node.replaceChildren(...noticeContent(notice.draw(state.t, state.lang), open));
    node.dataset.drawn = notice.id;
    node.classList.remove('ok', 'bad');
    node.classList.add(notice.style);
    node.classList.remove('hidden');
  }

  let refreshesStarted = 0;
  let noticesMade = 0;

  function showNotice(notice) {
    noticesMade += 1;
    state.notice = { stamp: null, shownAfter: refreshesStarted, id: String(noticesMade), ...notice };
    for (const place of NOTICE_PLACES) {
      if (place !== notice.place) byId(place).classList.add('hidden');
    }
    drawNotice(state.notice);
  }

  function clearNotice() {
    if (!state.notice) return;
    byId(state.notice.place).classList.add('hidden');
    state.notice = null;
  }

  function showRevealNotice(notice) {
    noticesMade += 1;
    state.revealNotice = { place: REVEAL_PLACE, id: String(noticesMade), ...notice };
    drawNotice(state.revealNotice);
  }

  function clearRevealNotice() {
    byId(REVEAL_PLACE).classList.add('hidden');
    state.revealNotice = null;
  }

  function redrawNotices() {
    if (state.notice) drawNotice(state.notice);
    if (state.revealNotice) drawNotice(state.revealNotice);
  }

  // A failure's notice: the page's sentence for its code with its facts, the program's message as details,
  // and the actions `more` draws for it (`more` also gives lines to add).
  function failureNotice(failure, place, more = () => ({}), extra = {}) {
    return {
      place,
      style: 'bad',
      draw: (t, lang) => {
        const { heading, details } = failureParts(t, failure);
        const added = more(t, lang);
        return { heading, ...added, details: [details, ...(added.details ?? [])] };
      },
      ...extra,
    };
  }

  function showFailure(failure, place = 'archives-notice', more = undefined, extra = {}) {
    showNotice(failureNotice(failure, place, more, extra));
  }

  // A new action: the last one's notice no longer speaks of anything.
  function startAction() {
    clearNotice();
  }

  // Only a refresh started after the notice was shown can tell what the notice speaks of.
  function keepOrDropNotice(stamp, refreshNumber) {
    const notice = state.notice;
    if (!notice || refreshNumber <= notice.shownAfter) return;
    if (notice.fromRefresh) clearNotice();
    else if (notice.stamp === null) notice.stamp = stamp;
    else if (notice.stamp !== stamp) clearNotice();
  }

  // Copies a path for the player. The system's clipboard may refuse a page; the copy through the selection
  // needs none of its permissions. Either way the path is left selected, to copy by hand when both fail.
  async function copyPath(text, shown) {
    const range = doc.createRange();
    range.selectNodeContents(shown);
    const selection = doc.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    let copied = false;
    try {
      copied = doc.execCommand('copy');
    } catch {
      copied = false;
    }
    if (!copied && globalThis.navigator?.clipboard?.writeText) {
      try {
        await globalThis.navigator.clipboard.writeText(text);
        copied = true;
      } catch {
        copied = false;
      }
    }
    return copied;
  }

  // An action that copies the path shown in the notice at `place`; its button tells what came of it.
  function copyAction(t, place, path) {
    return {
      text: t.notice.copy,
      onClick: async (event) => {
        const clicked = event.currentTarget;
        const shown = [...byId(place).querySelectorAll('.path')].find((node) => node.textContent === path);
        const copied = await copyPath(path, shown ?? byId(place));
        clicked.textContent = copied ? state.t.notice.copied : state.t.notice.copyByHand;
      },
    };
  }

  function renderFixedWords() {
    const t = state.t;
    doc.documentElement.lang = state.lang;
    for (const [id, text] of FIXED_WORDS) byId(id).textContent = text(t);
    byId('warnings').replaceChildren(...t.warnings.items.map((item) => make('li', '', item)));
    for (const choice of byId('lang').querySelectorAll('button[data-lang]')) {
      choice.setAttribute('aria-pressed', String(choice.dataset.lang === state.lang));
    }
    byId('confirm-cancel').textContent = t.confirm.cancel;
    drawDialog();
    drawUpdate();
    setWindowTitle(t.name);
  }

  function renderGame() {
    const { status, t, lang, checkingFolder, picking } = state;
    if (!status) return;
    setText('version', t.version(status.version));
    const offered = offeredFolder(status);
    const shown = [status.gameFound, status.gameFolderChosen, status.gameFolder, status.foundThrough, offered, lang,
      checkingFolder, picking];
    if (!changedSince('game', shown)) return;
    const line = byId('game-state');
    line.textContent = checkingFolder !== null ? t.game.checking : gameStateText(t, status);
    line.classList.toggle('ok', checkingFolder === null && Boolean(status.gameFound));
    line.classList.toggle('warn', checkingFolder === null && !status.gameFound);
    const through = byId('game-through');
    through.textContent = checkingFolder === null ? foundThroughText(t, status) : '';
    through.classList.toggle('hidden', through.textContent === '');
    fillPath(doc, byId('game-folder'), checkingFolder ?? status.gameFolder ?? '');
    const found = byId('game-found');
    if (offered) fillPath(doc, found, offered, `${t.game.foundBySearch}:`);
    found.classList.toggle('hidden', !offered);
    const help = byId('game-help');
    help.textContent = t.game.notFoundBody;
    help.classList.toggle('hidden', Boolean(status.gameFound) || checkingFolder !== null);
    byId('game-use-found').classList.toggle('hidden', !offered);
    byId('game-change').disabled = picking || checkingFolder !== null;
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
      archive.present ? pathElement(doc, 'div', archive.path) : make('div', 'mono', t.errors.ARCHIVE_MISSING),
      make('div', 'secondary', archiveSummary(t, archive)),
    );

    const actions = make('div', 'row-actions');
    if (archive.backups.length > 0) {
      const newest = archive.backups[0];
      actions.append(button(doc, 'ghost sm', t.archives.showBackups, () => revealBackups(newest)));
    }
    const restoring = state.restoring === archive.name;
    const inviting = archive.state === 'changed' && !replacedFromOutside(archive);
    const missingWithOriginal = !archive.present && hasOriginal(archive);
    const restoreButton = button(
      doc,
      inviting || missingWithOriginal ? 'primary sm' : 'sm',
      restoring ? t.archives.restoring : t.archives.restore,
      () => askThenRestore(archive),
    );
    restoreButton.dataset.archive = archive.archive;
    restoreButton.disabled = !canRestore(archive) || state.busy;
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

  // The buttons of both cards that start a write or restore are off while one runs.
  function renderBusy() {
    renderArchives();
    renderSounds();
  }

  // The put back a button stands for: one sound of an archive, or all of it.
  const putBackKey = (archive, streamIds) => (streamIds ? `${archive}:${streamIds.join(',')}` : archive);

  function soundItem(kept, sound) {
    const t = state.t;
    const head = make('div', 'item-head');
    const style = soundStateStyle(sound.state, sound.reason);
    head.append(
      make('span', 'name', soundName(t, state.lang, sound)),
      make('span', style ? `tag ${style}` : 'tag', soundStateText(t, sound)),
    );
    const text = make('div', 'item-text');
    text.append(head, make('div', 'mono', soundDetails(t, state.lang, sound)));
    const why = soundWhy(t, sound);
    if (why) text.append(make('div', 'secondary', why));
    const item = make('li');
    item.dataset.state = sound.state;
    item.append(text);
    if (canPutBack(sound)) {
      const key = putBackKey(kept.archive, sound.streamIds);
      const actions = make('div', 'row-actions');
      const one = button(doc, 'sm', state.puttingBack === key ? t.sounds.puttingBack : t.sounds.putBack,
        () => putBack(kept, sound.streamIds));
      one.disabled = state.busy;
      actions.append(one);
      item.append(actions);
    }
    return item;
  }

  function soundsBlock(kept) {
    const t = state.t;
    const block = make('div', 'archive-block');
    const head = make('div', 'sounds-head');
    head.append(make('div', 'archive-head', kept.name));
    if (kept.sounds.some(canPutBack)) {
      // Bright only when something other than the player's own restore took sounds out.
      const invited = kept.sounds.some((sound) => canPutBack(sound) && sound.reason !== 'restored');
      const all = button(doc, invited ? 'primary sm' : 'sm', state.puttingBack === kept.archive ? t.sounds.puttingBack : t.sounds.putBackAll,
        () => putBack(kept, null));
      all.dataset.archive = kept.archive;
      all.disabled = state.busy;
      head.append(all);
    }
    const list = make('ul', 'items');
    list.append(...kept.sounds.map((sound) => soundItem(kept, sound)));
    block.append(head, list);
    return block;
  }

  function droppedNote(sounds) {
    const t = state.t;
    const names = sounds.dropped.map((dropped) => `${soundName(t, state.lang, dropped)} (${logTime(dropped.droppedAt, state.lang)})`);
    return make('p', 'sounds-dropped', `${t.sounds.dropped(sounds.cap)} ${names.join(', ')}`);
  }

  function renderSounds() {
    const { sounds, status, lang, busy, puttingBack, restoreRefusedAsReplaced, t } = state;
    if (!sounds) return;
    const update = byId('sounds-update');
    const seen = gameUpdateSeen(status, sounds, state.journal, restoreRefusedAsReplaced);
    if (update.textContent !== t.sounds.updateSeen) update.textContent = t.sounds.updateSeen;
    update.classList.toggle('hidden', !seen);
    rebuildIfChanged('sounds', [sounds, lang, busy, puttingBack], () => {
      const kept = sounds.archives.filter((archive) => archive.sounds.length > 0);
      const blocks = kept.length === 0 ? [make('p', 'lead', t.sounds.none)] : kept.map(soundsBlock);
      if (sounds.dropped.length > 0) blocks.push(droppedNote(sounds));
      return blocks;
    });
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

  // The whole list, wrapped, with the reason under it; nothing is left to a tooltip.
  function unreachableItem(unreachable) {
    const t = state.t;
    const item = make('li', 'dim unreachable');
    item.title = t.containers.unreachableWhy;
    const text = make('div', 'item-text');
    text.append(
      make('span', 'name', t.containers.unreachable),
      make('span', 'secondary unreachable-names', unreachableNames(state.lang, unreachable)),
      make('span', 'secondary unreachable-why', t.containers.unreachableWhy),
    );
    item.append(text);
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

  function probablyLegend() {
    const t = state.t;
    const legend = make('p', 'legend');
    legend.append(make('span', 'tag warn', t.containers.probably), ` ${t.containers.probablyWhy}`);
    return legend;
  }

  function renderContainers() {
    const { t, status, listings, lang } = state;
    const gameMissing = status !== null && !status.gameFound;
    rebuildIfChanged('containers', [listings, lang, gameMissing], () => {
      if (!listings) return [make('p', 'lead', gameMissing ? t.containers.none : t.containers.loading)];
      const blocks = listings.map(listingBlock);
      if (listings.some((listing) => listing.containers.some((info) => info.certainty === 'guess'))) {
        blocks.unshift(probablyLegend());
      }
      if (listings.every((listing) => listing.containers.length === 0)) blocks.push(make('p', 'lead', t.containers.none));
      return blocks;
    });
  }

  function renderPairing() {
    const { pairing, t } = state;
    if (!pairing) return;
    setText('code', pairing.code);
    setText('pairing-port', t.pairing.port(pairing.port));
    setText('pairing-count', t.pairing.paired(pairing.pairedSites));
    // Said while the code shown is the one made after too many wrong tries.
    const renewed = pairing.renewedAfterWrongCodes === true;
    setText('pairing-renewed', renewed ? t.pairing.renewed : '');
    byId('pairing-renewed').classList.toggle('hidden', !renewed);
  }

  function logItem(entry) {
    const t = state.t;
    const item = make('li');
    item.append(make('div', 'when', logWhen(t, state.lang, entry)), make('div', '', logWhat(t, entry)));
    if (entry.backup !== undefined && entry.backup !== null) {
      item.append(pathElement(doc, 'div', entry.backup, `${t.log.backup}:`));
    }
    if (typeof entry.kept === 'string') item.append(pathElement(doc, 'div', entry.kept, `${t.log.kept}:`));
    return item;
  }

  function renderLog() {
    const { journal, lang, t } = state;
    if (!journal) return;
    rebuildIfChanged('log', [journal, lang], () => (
      journal.length === 0 ? [make('li', 'dim', t.log.empty)] : journal.map(logItem)
    ));
  }

  function renderAll() {
    renderGame();
    renderArchives();
    renderSounds();
    renderContainers();
    renderPairing();
    renderLog();
  }

  async function refresh(force) {
    refreshesStarted += 1;
    const number = refreshesStarted;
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
      await refreshSounds();
      const stamp = archivesFingerprint(status);
      keepOrDropNotice(stamp, number);
      if (force || stamp !== state.listingsStamp) await relist(stamp);
    } catch (failure) {
      // The same failure again leaves its notice as it is (an open Details stays open).
      const key = failure instanceof Error ? String(failure) : JSON.stringify(failure ?? null) ?? String(failure);
      if (state.notice?.fromRefresh && state.notice.key === key) return;
      showFailure(failure, 'archives-notice', undefined, { fromRefresh: true, key });
    }
  }

  // Cheap while the archives stay as they are (the program remembers where each sound stands per version of
  // an archive). A failure leaves the card as it was: the listing's notice tells of an unreadable archive.
  async function refreshSounds() {
    try {
      state.sounds = await invoke('sounds');
    } catch {
      return;
    }
    renderSounds();
  }

  // A listing that failed is asked again only when the archives change (it reads them whole); its notice
  // stays until then.
  async function relist(stamp) {
    state.listingsStamp = stamp;
    try {
      state.listings = await invoke('listings');
    } catch (failure) {
      showFailure(failure);
      return;
    }
    renderContainers();
  }

  // Draws the open question in the page's language (again after a language switch).
  function drawDialog() {
    const asked = state.dialog;
    if (!asked) return;
    const t = state.t;
    fillSentence(doc, byId('confirm-text'), asked.question(t));
    const note = byId('confirm-note');
    note.textContent = asked.note ? asked.note(t) : '';
    note.classList.toggle('hidden', !asked.note);
    byId('confirm-yes').textContent = asked.goOn(t);
    byId('confirm-cancel').textContent = t.confirm.cancel;
  }

  // Asks in the page's own dialog; resolves true only when the player presses the button that goes on. The
  // focus starts on Cancel, so that a stray Enter (or a key still held from the click that opened the
  // question) takes nothing back; Escape cancels too.
  function confirmFirst(asked) {
    const dialog = byId('confirm');
    const yes = byId('confirm-yes');
    state.dialog = asked;
    drawDialog();
    return new Promise((resolve) => {
      const done = (answer) => {
        dialog.removeEventListener('close', onClose);
        yes.removeEventListener('click', onYes);
        state.dialog = null;
        resolve(answer);
      };
      const onYes = () => {
        dialog.returnValue = 'yes';
        dialog.close();
      };
      const onClose = () => done(dialog.returnValue === 'yes');
      dialog.returnValue = '';
      yes.addEventListener('click', onYes);
      dialog.addEventListener('close', onClose);
      dialog.showModal();
      byId('confirm-cancel').focus();
    });
  }

  // The question fits the archive: one the program would refuse to restore plainly (an update replaced it)
  // is asked the put-back-anyway question at once, so that the player confirms what will happen.
  async function askThenRestore(archive) {
    if (state.busy) return;
    startAction();
    const name = archive.name;
    const soundsKept = (t) => t.archives.soundsKept;
    if (replacedFromOutside(archive)) {
      if (await confirmFirst({ question: (t) => t.archives.forceAsk(name), note: soundsKept, goOn: (t) => t.archives.forceYes })) {
        await restore(name, true);
      }
      return;
    }
    const question = archive.present ? (t) => t.archives.restoreAsk(name) : (t) => t.archives.restoreMissingAsk(name);
    if (await confirmFirst({ question, note: soundsKept, goOn: (t) => t.archives.restoreYes })) await restore(name, false);
  }

  // The refusal's notice stays while the player makes up their mind.
  async function askThenForce(name) {
    const asked = { question: (t) => t.archives.forceAsk(name), note: (t) => t.archives.soundsKept, goOn: (t) => t.archives.forceYes };
    if (await confirmFirst(asked)) await restore(name, true);
  }

  async function restore(name, force) {
    if (state.busy) return;
    state.busy = true;
    state.restoring = name;
    renderBusy();
    try {
      const report = await invoke('restore', force ? { archive: name, force: true } : { archive: name });
      state.restoreRefusedAsReplaced = false;
      const kept = typeof report?.kept === 'string' ? report.kept : '';
      const warnings = report?.warnings;
      showNotice({
        place: 'archives-notice',
        style: warningParts(state.t, warnings).length ? 'bad' : 'ok',
        draw: (t) => {
          const parts = warningParts(t, warnings);
          return {
            heading: t.archives.restored(name) + (kept ? ` ${t.archives.kept}` : ''),
            detail: kept,
            detailIsPath: true,
            warnings: parts.map((part) => part.line),
            details: parts.map((part) => part.details),
          };
        },
      });
      state.listingsStamp = '';
    } catch (failure) {
      const replaced = failure?.code === 'ARCHIVE_REPLACED' && !force;
      if (failure?.code === 'ARCHIVE_REPLACED') state.restoreRefusedAsReplaced = true;
      const more = replaced ? (t) => ({ actions: [{ text: t.archives.force, onClick: () => askThenForce(name) }] }) : undefined;
      showFailure(failure, 'archives-notice', more);
    }
    state.busy = false;
    state.restoring = null;
    renderBusy();
    await refresh(true);
  }

  // Writes through the program's ordinary replacement: checks, backup and journal entry as for the site's writes.
  async function putBack(kept, streamIds) {
    if (state.busy) return;
    startAction();
    state.busy = true;
    state.puttingBack = putBackKey(kept.archive, streamIds);
    renderBusy();
    try {
      const args = streamIds ? { archive: kept.archive, streamIds } : { archive: kept.archive };
      const report = await invoke('put_back', args);
      const warnings = report?.warnings;
      const first = putBackSummary(state.t, state.lang, report);
      const warned = warningParts(state.t, warnings).length > 0;
      showNotice({
        place: 'sounds-notice',
        style: warned ? 'bad' : first.style,
        draw: (t, lang) => {
          const summary = putBackSummary(t, lang, report);
          const parts = warningParts(t, warnings);
          return {
            heading: summary.heading,
            detail: summary.detail,
            warnings: parts.map((part) => part.line),
            details: [...summary.details, ...parts.map((part) => part.details)],
          };
        },
      });
      if (first.style === 'ok') state.restoreRefusedAsReplaced = false;
    } catch (failure) {
      showFailure(failure, 'sounds-notice');
    }
    state.busy = false;
    state.puttingBack = null;
    state.listingsStamp = '';
    renderBusy();
    await refresh(true);
  }

  // The system could not open the folder: its path is shown instead, with a button that copies it, in a
  // place of its own, so that the notice of the last action (which may name a backup) stays.
  async function revealBackups(newest) {
    try {
      await invoke('reveal', { path: newest });
    } catch (failure) {
      const folder = parentFolder(newest);
      showRevealNotice({
        style: 'bad',
        draw: (t) => ({
          heading: t.archives.revealFailed,
          detail: folder,
          detailIsPath: true,
          details: [failureParts(t, failure).details],
          actions: [copyAction(t, REVEAL_PLACE, folder), { text: t.notice.close, onClick: clearRevealNotice }],
        }),
      });
      return;
    }
    if (state.revealNotice) clearRevealNotice();
  }

  function changeLanguage(next, save) {
    state.lang = next;
    state.t = textsFor(next, system);
    renderFixedWords();
    renderAll();
    redrawNotices();
    if (save) {
      invoke('set_language', { language: next }).catch((failure) => showFailure(failure));
    }
    refresh(false);
  }

  // start: where the picker opens (the game folder above a mistaken pick); the program still checks the pick.
  async function chooseGameFolder(start) {
    startAction();
    let picked;
    state.picking = true;
    renderGame();
    try {
      const args = { title: state.t.game.pickerTitle };
      if (typeof start === 'string' && start !== '') args.start = start;
      picked = await invoke('choose_game_folder', args);
    } catch (failure) {
      state.picking = false;
      renderGame();
      showFailure(failure, 'archives-notice', suggestionActions(failure));
      return;
    } finally {
      state.picking = false;
    }
    // Listing a new folder reads both archives whole, which takes a moment: the game card says so.
    if (typeof picked === 'string') {
      state.checkingFolder = picked;
      renderGame();
    }
    state.listingsStamp = '';
    await refresh(true);
    state.checkingFolder = null;
    renderGame();
  }

  // A folder inside the game folder (its sfx, audio or x64) was chosen: the notice shows the game folder above
  // it, with a button that copies its path and one that opens the picker again, to go up to it there.
  function suggestionActions(failure) {
    const suggestion = failure?.code === 'NOT_GAME_FOLDER' ? factsOf(failure)?.suggestion : undefined;
    if (typeof suggestion !== 'string' || suggestion === '') return undefined;
    return (t) => ({
      detail: suggestion,
      detailIsPath: true,
      actions: [
        copyAction(t, 'archives-notice', suggestion),
        { text: t.notice.chooseAgain, onClick: () => chooseGameFolder(suggestion), primary: true },
      ],
    });
  }

  async function useFoundFolder() {
    startAction();
    const { status } = state;
    const offered = status ? offeredFolder(status) : null;
    if (!offered) return;
    const chosen = status.gameFolder;
    const asked = { question: (t) => t.game.useFoundAsk({ found: offered, chosen }), goOn: (t) => t.game.useFoundYes };
    if (!await confirmFirst(asked)) return;
    try {
      await invoke('use_found_folder');
    } catch (failure) {
      showFailure(failure);
      return;
    }
    state.listingsStamp = '';
    await refresh(true);
  }

  async function newCode() {
    startAction();
    try {
      await invoke('new_code');
    } catch (failure) {
      showFailure(failure, 'pairing-notice');
    }
    await refresh(false);
  }

  // Asks first: every paired site is shut out until it pairs again. The tokens are gone from memory either
  // way; only a save that reached the disk keeps them gone.
  async function forgetPairings() {
    startAction();
    if (!await confirmFirst({ question: (t) => t.pairing.forgetAsk, goOn: (t) => t.pairing.forgetYes })) return;
    try {
      const answer = await invoke('forget_pairings');
      const forgotten = answer?.forgotten;
      showNotice({
        place: 'pairing-notice',
        style: 'ok',
        draw: (t) => ({
          heading: typeof forgotten === 'number' ? t.pairing.forgotten(forgotten) : t.pairing.forgottenSome,
        }),
      });
    } catch (failure) {
      showNotice({
        place: 'pairing-notice',
        style: 'bad',
        draw: (t) => ({
          heading: t.pairing.forgetFailed,
          details: [typeof failure === 'string' ? failure : failureParts(t, failure).details],
        }),
      });
    }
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
    byId('game-change').addEventListener('click', () => chooseGameFolder());
    byId('game-use-found').addEventListener('click', useFoundFolder);
    byId('pairing-new').addEventListener('click', newCode);
    byId('pairing-forget').addEventListener('click', forgetPairings);
    byId('confirm-cancel').addEventListener('click', () => byId('confirm').close());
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
    state.update = { version: answer.version, url: updateLinkTarget(answer.url) };
    drawUpdate();
  }

  // The update chip, in the page's language (again after a switch).
  function drawUpdate() {
    const found = state.update;
    if (!found) return;
    const t = state.t;
    const link = make('a', '', t.updateLink);
    link.href = found.url;
    link.target = '_blank';
    link.rel = 'noreferrer';
    const chip = byId('update');
    chip.replaceChildren(`${t.update(found.version)} `, link);
    chip.classList.remove('hidden');
  }

  // The refresh rests while the window is hidden or minimised, and runs at once when it shows again.
  const pageHidden = () => doc.visibilityState === 'hidden';

  async function start() {
    const firstStatus = await invoke('status').catch(() => null);
    state.status = firstStatus;
    const lang = startLanguage(firstStatus?.language ?? null, systemLanguage);
    changeLanguage(lang, false);
    doc.title = textsFor(lang, system).name;
    attachHandlers();
    // Neither the first listing, which reads both archives whole, nor the update check holds up the timer.
    refresh(true);
    if (firstStatus) checkForUpdate(firstStatus.version);
    setIntervalFn(() => {
      if (!pageHidden()) refresh(false);
    }, REFRESH_INTERVAL_MS);
    doc.addEventListener('visibilitychange', () => {
      if (!pageHidden()) refresh(false);
    });
  }

  return { start, refresh, state };
}

function startInWindow() {
  createPage({
    companion: window.companion,
    doc: document,
    fetchFn: (url, options) => window.fetch(url, options),
    systemLanguage: navigator.language ?? '',
    system: systemOf(navigator.userAgent),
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
