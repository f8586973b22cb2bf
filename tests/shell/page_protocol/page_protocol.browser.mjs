// The page protocol's script in headless Chromium, over stand-ins for both web views' transports, talking to
// the program's own half of the protocol (protocol_host) through standard input and output.
// Run directly with node: node page_protocol.browser.mjs <protocol_host>. Ends with 77 when Chromium is missing.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { CHROMIUM, chromiumOrSkip } from '../../support/chromium.mjs';
import readline from 'node:readline';

const host = process.argv[2];
if (!host) {
  console.error('usage: node page_protocol.browser.mjs <protocol_host>');
  process.exit(2);
}
const chromium = await chromiumOrSkip('the protocol tests');

const PAGE_URL = 'https://app.test/index.html';
const CALL_URL = 'https://app.test/companion/call';

// What each web view offers the injected script; replies reach it through window.fromProgram(text).
const STAND_INS = {
  // WebView2: postMessage hands the program JSON; replies arrive as 'message' events with parsed data.
  webview2: () => {
    const events = new EventTarget();
    window.chrome = window.chrome || {};
    window.chrome.webview = {
      postMessage: (message) => { window.toProgram(JSON.stringify(message)); },
      addEventListener: events.addEventListener.bind(events),
    };
    window.fromProgram = (text) => events.dispatchEvent(new MessageEvent('message', { data: JSON.parse(text) }));
  },
  // WebKit: each call is a POST to the page's own origin (answered by the route in openPage); no reply
  // arrives any other way.
  webkit: () => {
    window.fromProgram = () => {};
  },
};

let browser;
before(async () => {
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});
after(async () => { await browser?.close(); });

// A page with the transport's stand-in and the injected script, wired to a fresh protocol_host.
async function openPage(transport) {
  const program = spawn(host, ['serve'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const context = await browser.newContext();
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  const sent = [];
  await page.exposeFunction('toProgram', (text) => {
    sent.push(JSON.parse(text));
    program.stdin.write(`${text}\n`);
  });
  // Calls posted to the page's origin wait here for the program's reply with their id.
  const posted = new Map();
  readline.createInterface({ input: program.stdout }).on('line', (line) => {
    const route = posted.get(JSON.parse(line).id);
    if (route) {
      posted.delete(JSON.parse(line).id);
      route.fulfill({ status: 200, contentType: 'application/json', body: line }).catch(() => {});
      return;
    }
    page.evaluate((text) => window.fromProgram(text), line).catch(() => {});
  });
  await page.route(CALL_URL, (route) => {
    const request = route.request();
    const message = request.postData();
    if (request.method() !== 'POST' || request.headers()['content-type'] !== 'application/json') {
      return route.fulfill({ status: 405, contentType: 'text/plain', body: 'only a POST of JSON is a call' });
    }
    sent.push(JSON.parse(message));
    posted.set(JSON.parse(message).id, route);
    program.stdin.write(`${message}\n`);
    return undefined;
  });
  await page.addInitScript(STAND_INS[transport]);
  await page.addInitScript({ content: execFileSync(host, ['script', transport], { encoding: 'utf8' }) });
  await page.route(PAGE_URL, (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><title>t</title><p>page</p>' }));
  await page.goto(PAGE_URL);
  const close = async () => {
    await context.close();
    program.stdin.end();
    program.kill();
  };
  return { page, sent, problems, close };
}

// Runs `body` in the page; every call's outcome comes back as {value} or {error}.
const inPage = (page, body, arg) => page.evaluate(body, arg);

for (const transport of Object.keys(STAND_INS)) {
  describe(`page protocol over ${transport}`, () => {
    let opened;
    before(async () => { opened = await openPage(transport); });
    after(async () => { await opened?.close(); });

    test('a call resolves with its answer, a failure rejects with its object, a refusal with its text', async () => {
      const outcomes = await inPage(opened.page, async () => {
        const outcome = (promise) => promise.then((value) => ({ value }), (error) => ({ error }));
        const c = window.companion;
        return {
          echo: await outcome(c.invoke('echo', { text: 'å ä ö 🎵', n: 7, nested: [null, true] })),
          noArgs: await outcome(c.invoke('echo')),
          nullArgs: await outcome(c.invoke('echo', null)),
          fail: await outcome(c.invoke('fail', {})),
          refuse: await outcome(c.invoke('refuse', {})),
          unknown: await outcome(c.invoke('no_such_command', {})),
          dropped: await outcome(c.invoke('drop', {})),
          loneSurrogate: await outcome(c.invoke('echo', { text: '\ud800' })),
        };
      });
      assert.deepEqual(outcomes.echo, { value: { text: 'å ä ö 🎵', n: 7, nested: [null, true] } });
      assert.deepEqual(outcomes.noArgs, { value: {} });
      assert.deepEqual(outcomes.nullArgs, { value: {} });
      assert.deepEqual(outcomes.fail,
        { error: { code: 'TOO_LONG', message: 'the replacement is too long', extra: 3, max: 9 } });
      assert.deepEqual(outcomes.refuse, { error: 'plain refusal' });
      assert.match(outcomes.unknown.error, /no_such_command/);
      assert.equal(typeof outcomes.dropped.error, 'string');
      assert.equal(typeof outcomes.loneSurrogate.error, 'string');
      assert.deepEqual(opened.problems, []);
    });

    test('concurrent calls each settle with their own answer, whatever order the answers come in', async () => {
      const result = await inPage(opened.page, async () => {
        const arrived = [];
        const c = window.companion;
        const track = (label, promise) => promise.then((value) => { arrived.push(label); return value; });
        const values = await Promise.all([
          // Gaps wide enough that a loaded machine cannot reorder them; the two immediate answers may come
          // in either order.
          track('slow', c.invoke('later', { ms: 1000, value: 'slow' })),
          track('fast', c.invoke('later', { ms: 400, value: 'fast' })),
          track('now', c.invoke('echo', { value: 'now' })),
          track('failed', c.invoke('fail', {}).catch((error) => error.code)),
          ...Array.from({ length: 20 }, (_, i) => c.invoke('later', { ms: 20 * (20 - i), value: i })),
        ]);
        return { values, arrived };
      });
      assert.deepEqual(result.values.slice(0, 4), ['slow', 'fast', { value: 'now' }, 'TOO_LONG']);
      assert.deepEqual(result.values.slice(4), Array.from({ length: 20 }, (_, i) => i));
      assert.deepEqual([...result.arrived.slice(0, 2)].sort(), ['failed', 'now']);
      assert.deepEqual(result.arrived.slice(2), ['fast', 'slow']);
    });

    test('each call is sent as {id, name, args} with a fresh id', async () => {
      opened.sent.length = 0;
      await inPage(opened.page, () => Promise.all([window.companion.invoke('echo', { a: 1 }),
        window.companion.invoke('echo')]));
      assert.equal(opened.sent.length, 2);
      for (const message of opened.sent) assert.deepEqual(Object.keys(message), ['id', 'name', 'args']);
      assert.notEqual(opened.sent[0].id, opened.sent[1].id);
      assert.deepEqual(opened.sent.map((m) => m.args), [{ a: 1 }, {}]);
    });

    test('setTitle reaches the program and resolves', async () => {
      const result = await inPage(opened.page, async () => ({
        set: await window.companion.setTitle('Klangbro för datorn'),
        seen: await window.companion.invoke('title'),
      }));
      assert.deepEqual(result, { set: null, seen: 'Klangbro för datorn' });
    });

    test('the page cannot replace the API or redirect it, and stray replies change nothing', async () => {
      const result = await inPage(opened.page, async () => {
        const before = window.companion;
        try { window.companion = null; } catch { /* strict mode */ }
        try { window.companion.invoke = null; } catch { /* frozen */ }
        if (window.chrome && window.chrome.webview) window.chrome.webview.postMessage = () => {};
        window.fetch = () => new Promise(() => {});
        window.fromProgram(JSON.stringify({ id: 424242, ok: true, value: 'stray' }));
        return {
          same: window.companion === before,
          answer: await window.companion.invoke('echo', { still: 'works' }),
        };
      });
      assert.deepEqual(result, { same: true, answer: { still: 'works' } });
    });
  });
}
