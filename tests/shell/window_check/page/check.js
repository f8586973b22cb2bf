// Proves, inside the real window, what the page may and may not do; reports through window.companion.
const apiAtStart = typeof window.companion === 'object' && typeof window.companion.invoke === 'function';
const violations = [];
document.addEventListener('securitypolicyviolation', (event) => {
  violations.push({ blocked: event.blockedURI, directive: event.effectiveDirective || event.violatedDirective });
});

const failures = [];
const expect = (ok, what) => { if (!ok) failures.push(what); };
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const outcome = (promise) => promise.then((value) => ({ value }), (error) => ({ error }));

async function fetchOutcome(address, options = {}) {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), 5000);
  try {
    const answer = await fetch(address, { cache: 'no-store', signal: abort.signal, ...options });
    return { status: answer.status };
  } catch (error) {
    return { error: String(error) };
  } finally {
    clearTimeout(timer);
  }
}

async function checkCommands() {
  const echoed = await outcome(window.companion.invoke('echo', { text: 'å ä ö', n: 7 }));
  expect(echoed.value && echoed.value.text === 'å ä ö' && echoed.value.n === 7, 'echo answers its arguments');
  const noArgs = await outcome(window.companion.invoke('echo'));
  expect(noArgs.value && Object.keys(noArgs.value).length === 0, 'missing arguments arrive as an empty object');
  const failed = await outcome(window.companion.invoke('fail', {}));
  expect(failed.error && failed.error.code === 'NO_GAME' && failed.error.message === 'the game was not found',
         'a failure rejects with the failure object');
  const refused = await outcome(window.companion.invoke('refuse', {}));
  expect(refused.error === 'plain refusal', 'a refusal rejects with plain text');
  const unknown = await outcome(window.companion.invoke('no_such_command', {}));
  expect(typeof unknown.error === 'string' && unknown.error.includes('no_such_command'),
         'an unknown command is refused naming it');
  const later = await outcome(window.companion.invoke('answer_from_thread', {}));
  expect(later.value === 'from another thread', 'an answer from another thread arrives');
  const dropped = await outcome(window.companion.invoke('drop', {}));
  expect(typeof dropped.error === 'string', 'a call dropped without an answer is refused');
  const picked = await outcome(window.companion.invoke('pick_folder', { start: '/usr/share', accept: true }));
  expect(picked.value === '/usr/share', 'the folder picker opens in its start folder and reports it: ' +
         JSON.stringify(picked));
  const cancelled = await outcome(window.companion.invoke('pick_folder', { start: '/usr/share', accept: false }));
  expect(cancelled.value === null, 'a cancelled folder picker reports nothing: ' + JSON.stringify(cancelled));
  const title = await outcome(window.companion.setTitle('Window check title'));
  expect(!('error' in title), 'setTitle resolves');
}

// The calls' own path runs nothing but a call the page's script posts.
async function checkCallPath() {
  const address = location.origin + '/companion/call';
  const got = await fetchOutcome(address);
  expect(got.status === 405, 'a GET of the call path is refused: ' + JSON.stringify(got));
  const garbled = await fetchOutcome(address, { method: 'POST', body: 'not a call' });
  expect(garbled.status === 400, 'a call that is not JSON is refused: ' + JSON.stringify(garbled));
  const noId = await fetchOutcome(address, { method: 'POST', body: JSON.stringify({ name: 'echo', args: {} }) });
  expect(noId.status === 400, 'a call without an id is refused: ' + JSON.stringify(noId));
  const huge = await fetchOutcome(address, { method: 'POST', body: JSON.stringify({ id: 1, name: 'echo',
    args: { text: 'x'.repeat(1024 * 1024) } }) });
  expect(huge.status === 413, 'a call past the size limit is refused: ' + JSON.stringify(huge));
  const handlers = window.webkit && window.webkit.messageHandlers;
  expect(!handlers || handlers.companion === undefined, 'no script message handler is registered');
}

function checkPageApiIsFixed() {
  expect(apiAtStart, 'window.companion exists before the page script runs');
  try { window.companion = null; } catch (_) { /* strict mode may throw */ }
  try { window.companion.invoke = null; } catch (_) { /* frozen */ }
  expect(typeof window.companion.invoke === 'function', 'window.companion cannot be replaced');
}

async function checkPolicy() {
  expect(window.inlineScriptRan !== true, 'inline script does not run');
  const styled = getComputedStyle(document.getElementById('styled')).color;
  expect(styled === 'rgb(1, 2, 3)', 'inline style applies');
  const sheet = getComputedStyle(document.getElementById('sheet-styled')).color;
  expect(sheet === 'rgb(4, 5, 6)', 'the style sheet applies: ' + sheet);
  const elsewhere = await fetchOutcome('https://example.org/');
  expect('error' in elsewhere, 'a fetch to another remote origin is refused');
  await fetchOutcome('https://klangbro.se/api/companion/latest');
  await fetchOutcome('https://www.klangbro.se/api/companion/latest');
  await pause(300);
  expect(violations.some((v) => v.blocked.startsWith('https://example.org') && v.directive === 'connect-src'),
         'the refused fetch is reported as a connect-src violation');
  expect(!violations.some((v) => v.blocked.includes('klangbro.se')), "the site's origins are allowed");
  const drops = await outcome(window.companion.invoke('takes_drops', {}));
  expect(drops.value === false, 'files dropped on the window go nowhere');
  const opened = window.open('https://example.org/');
  expect(opened === null, 'no new window opens');
}

async function checkNavigationStays() {
  const before = location.href;
  location.href = 'https://example.org/';
  await pause(500);
  expect(location.href === before, 'the page does not navigate away');
}

async function waitFor(done, ms) {
  for (let waited = 0; waited < ms && !done(); waited += 50) await pause(50);
  return done();
}

// The page rests while its window is hidden: the web view must tell it so (visibilityState), and tell it
// again when the window shows. Hosts that cannot hide their window leave this out.
async function checkVisibility() {
  const seen = [];
  document.addEventListener('visibilitychange', () => seen.push(document.visibilityState));
  const hidden = await outcome(window.companion.invoke('hide_window', {}));
  if (typeof hidden.error === 'string' && hidden.error.includes('hide_window')) return;
  expect(await waitFor(() => document.visibilityState === 'hidden', 5000), 'a hidden window hides the page');
  await outcome(window.companion.invoke('show_window', {}));
  expect(await waitFor(() => document.visibilityState === 'visible', 5000), 'a shown window shows the page again');
  expect(seen.join(',') === 'hidden,visible', 'the page hears both changes: ' + seen.join(','));
}

async function main() {
  try {
    checkPageApiIsFixed();
    await checkCommands();
    await checkCallPath();
    await checkPolicy();
    await checkNavigationStays();
    await checkVisibility();
  } catch (error) {
    failures.push('check threw: ' + String(error));
  }
  await window.companion.invoke('report', { failures, violations, origin: location.origin });
}

main();
