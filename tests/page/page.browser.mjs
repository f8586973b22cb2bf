// The window page in headless Chromium, under the program's own injected script over a stand-in for each web
// view's transport (WebKit and WebView2), answered from fixtures as the program answers.
// Run directly with node (not through `node --test`), so that a missing browser can end it as skipped (77):
//   node page.browser.mjs <protocol_host>   (protocol_host prints the injected script of each transport)
// Set KLANGBRO_PAGE_SHOTS to a folder to keep screenshots of both languages at both window sizes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { CHROMIUM, chromiumOrSkip } from '../support/chromium.mjs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { startPageServer } from './support/page_server.mjs';
import {
  baseListings,
  basePairing,
  baseStatus,
  installTransport,
  keptSounds,
  notFoundStatus,
  withDefaults,
} from './support/fixtures.mjs';

const UPDATE_URL = 'https://klangbro.se/api/companion/latest';

const host = process.argv[2];
if (!host) {
  console.error('usage: node page.browser.mjs <protocol_host>');
  process.exit(2);
}
const chromium = await chromiumOrSkip('the page tests');
const TRANSPORTS = ['webkit', 'webview2'];
const injected = Object.fromEntries(TRANSPORTS.map((transport) => [
  transport, execFileSync(host, ['script', transport], { encoding: 'utf8' }),
]));
// The transport the tests of the moment run over (each suite below sets it).
let transport = TRANSPORTS[0];

const pageFolder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../page');
const shotsFolder = process.env.KLANGBRO_PAGE_SHOTS;
let server;
let browser;

before(async () => {
  server = await startPageServer(pageFolder);
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Opens the page with the stand-in companion answering from `fixtures`; the update address answers `update`.
async function openPage({ fixtures, update = { status: 404 }, locale = 'en-GB', size = { width: 1040, height: 760 } }) {
  const context = await browser.newContext({ viewport: size, locale, timezoneId: 'UTC' });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  const updateRequests = [];
  await page.route(UPDATE_URL, (route) => {
    updateRequests.push(route.request());
    const body = update.body === undefined ? '' : JSON.stringify(update.body);
    return route.fulfill({ status: update.status ?? 200, contentType: 'application/json', body });
  });
  await page.clock.install();
  await page.addInitScript(installTransport, withDefaults({ ...fixtures, transport }));
  await page.addInitScript({ content: injected[transport] });
  await page.addInitScript(() => {
    // The window's visibility, as the test sets it (hidden while the window is minimised).
    window.__hidden = false;
    Object.defineProperty(document, 'visibilityState', { get: () => (window.__hidden ? 'hidden' : 'visible') });
  });
  await page.goto(`${server.origin}/index.html`);
  await page.waitForFunction(() => window.__stub.started());
  return {
    page,
    updateRequests,
    calls: (name) => page.evaluate((n) => window.__stub.calls.filter((c) => c.name === n), name),
    text: (selector) => page.locator(selector).innerText(),
    async close() {
      const violations = await page.evaluate(() => window.__stub.violations);
      await context.close();
      assert.deepEqual([...problems, ...violations], [], 'no script errors and no policy violations');
    },
  };
}

// Advances the page's clock by one refresh period and waits until that refresh has asked for the status.
async function nextRefresh(view) {
  const before = (await view.calls('status')).length;
  await view.page.clock.runFor(2500);
  await view.page.waitForFunction((n) => window.__stub.calls.filter((c) => c.name === 'status').length > n, before);
  await view.page.waitForFunction(() => window.__stub.idle());
}

async function shoot(view, name) {
  if (shotsFolder && transport === TRANSPORTS[0]) await view.page.screenshot({ path: path.join(shotsFolder, name) });
}

const noticeHeading = (view, id = 'archives-notice') => view.text(`#${id} .notice-heading`);
const noticeDetail = (view, id = 'archives-notice') => view.page.locator(`#${id} .mono`).innerText();
const waitForNotice = (view, id = 'archives-notice') => view.page.waitForFunction(
  (place) => !document.getElementById(place).classList.contains('hidden'), id);

// Answers the page's own question: yes, or cancel; returns the question.
async function answerQuestion(view, yes) {
  const { page } = view;
  await page.waitForSelector('#confirm[open]');
  const question = await view.text('#confirm-text');
  await page.click(yes ? '#confirm-yes' : '#confirm-cancel');
  await page.waitForFunction(() => !document.getElementById('confirm').open);
  return question;
}

const classesOf = (view, selector) => view.page.locator(selector).evaluate((node) => [...node.classList]);
const isHidden = (view, selector) => view.page.locator(selector).evaluate((node) => node.classList.contains('hidden'));

// What the page shows and how it is laid out: over one transport.
describe('the page', () => {
  before(() => { transport = TRANSPORTS[0]; });

  test('Swedish page shows the game, archives, containers, log, pairing and warnings', async () => {
    const view = await openPage({ fixtures: {} });
    const { page } = view;
    await page.waitForFunction(() => document.querySelectorAll('#containers li').length > 0);

    assert.equal(await page.getAttribute('html', 'lang'), 'sv');
    assert.equal(await page.title(), 'Klangbro för datorn');
    assert.deepEqual(await page.evaluate(() => window.__stub.titles.at(-1)), 'Klangbro för datorn');
    assert.equal(await view.text('#name'), 'Klangbro för datorn');
    assert.equal(await view.text('#version'), 'Version 0.1.0');
    assert.equal(await page.getAttribute('#lang [data-lang="sv"]', 'aria-pressed'), 'true');
    assert.equal(await page.getAttribute('#lang [data-lang="en"]', 'aria-pressed'), 'false');

    assert.equal(await view.text('#game-title'), 'SPELET');
    assert.equal(await view.text('#game-state'), 'GTA V hittades');
    assert.ok((await classesOf(view, '#game-state')).includes('ok'));
    assert.equal(await view.text('#game-folder'), '/games/GTA V');
    assert.equal(await view.text('#game-through'), 'Hittat via Steam');
    assert.ok(await isHidden(view, '#game-help'));
    assert.ok(await isHidden(view, '#game-use-found'));
    assert.equal(await view.text('#game-change'), 'Byt mapp');

    const weapons = page.locator('#archives li').nth(0);
    assert.equal(await weapons.locator('.name').innerText(), 'WEAPONS_PLAYER.rpf');
    assert.equal(await weapons.locator('.tag').evaluate((n) => n.textContent), 'Ändrat');
    assert.deepEqual(await weapons.locator('.tag').evaluate((n) => [...n.classList]), ['tag', 'warn']);
    assert.equal(await weapons.locator('.mono').innerText(), '/games/GTA V/x64/audio/sfx/WEAPONS_PLAYER.rpf');
    assert.equal(await weapons.locator('.secondary').innerText(), 'Originalet ligger bredvid arkivet. 2 säkerhetskopior.');
    const weaponsButtons = weapons.locator('button');
    assert.deepEqual(await weaponsButtons.allInnerTexts(), ['Visa säkerhetskopior', 'Återställ original']);
    assert.ok((await weaponsButtons.nth(1).evaluate((n) => [...n.classList])).includes('primary'));
    assert.equal(await weaponsButtons.nth(1).isEnabled(), true);

    const resident = page.locator('#archives li').nth(1);
    assert.deepEqual(await resident.locator('.tag').evaluate((n) => [...n.classList]), ['tag']);
    assert.equal(await resident.locator('.secondary').innerText(), 'Ingen originalkopia än: programmet tar en innan det skriver första gången.');
    assert.deepEqual(await resident.locator('button').allInnerTexts(), ['Återställ original']);
    assert.equal(await resident.locator('button').isDisabled(), true);

    await weaponsButtons.nth(0).click();
    assert.deepEqual((await view.calls('reveal')).map((c) => c.args),
      [{ path: '/data/backups/WEAPONS_PLAYER.rpf/WEAPONS_PLAYER.20250301-090507-02.rpf' }]);

    assert.equal(await view.text('#containers-lead'), 'De filer programmet når utan spelets nycklar. Namnen kommer från ordningen i arkivet och från ljud vi känner igen.');
    const heads = await page.locator('#containers .archive-head').evaluateAll((nodes) => nodes.map((n) => n.textContent));
    assert.deepEqual(heads, ['WEAPONS_PLAYER.rpf  3 öppna', 'RESIDENT.rpf  0 öppna']);
    const items = page.locator('#containers .archive-block').nth(0).locator('li');
    assert.equal(await items.count(), 4);
    assert.equal(await items.nth(0).locator('.name').innerText(), 'Pistol');
    assert.equal(await items.nth(0).locator('.mono').evaluate((n) => n.textContent),
      'ptl_pistol  1 ljud, 2,0 s, 44,1 kHz  Plats för 2 kB');
    assert.equal(await items.nth(1).locator('.name').innerText(), 'Okänd fil');
    assert.equal(await items.nth(1).locator('.mono').evaluate((n) => n.textContent), '#1  2 ljud, 0,0 s  Plats för 0 kB');
    assert.equal(await items.nth(2).locator('.tag').evaluate((n) => `${n.className}: ${n.textContent}`), 'tag warn: troligen');
    assert.equal(await items.nth(0).locator('.tag').count(), 0);
    const unreachable = items.nth(3);
    assert.ok((await unreachable.evaluate((n) => [...n.classList])).includes('dim'));
    assert.equal(await unreachable.getAttribute('title'), 'Ligger krypterade i arkivet, eller är en av de onamngivna filerna ovan. Programmet kan inte läsa eller ändra dem.');
    assert.equal(await unreachable.locator('.name').innerText(), 'Inte åtkomliga');
    assert.equal(await unreachable.locator('.unreachable-names').innerText(), 'Närstrid, Dörrar');
    assert.equal(await page.locator('#containers > p.lead').count(), 0);
    assert.equal(await page.locator('#containers > p.legend').evaluate((n) => n.textContent),
      'troligen namnet är gissat utifrån ljuden, inte läst ur arkivet.');

    const log = page.locator('#log li');
    assert.equal(await log.count(), 3);
    assert.equal(await log.nth(0).locator('.when').evaluate((n) => n.textContent), '2025-03-01 09:05:07  sajten');
    assert.equal(await log.nth(0).locator('div').nth(1).innerText(), 'fil 7 skrevs in i WEAPONS_PLAYER.rpf (2 kB)');
    assert.equal(await log.nth(0).locator('.mono').innerText(), 'Kopia: /data/backups/WEAPONS_PLAYER.rpf/WEAPONS_PLAYER.20250301-090507-02.rpf');
    assert.equal(await log.nth(1).locator('div').nth(1).innerText(), 'Originalkopia av WEAPONS_PLAYER.rpf togs');
    assert.equal(await log.nth(2).locator('.when').evaluate((n) => n.textContent), 'not a time  programmet');
    assert.equal(await log.nth(2).locator('.mono').count(), 0);
    assert.deepEqual((await view.calls('journal')).map((c) => c.args).at(-1), { limit: 30 });

    assert.equal(await view.text('#code'), 'K7PQ2M');
    assert.equal(await view.text('#pairing-port'), 'Programmet lyssnar på 127.0.0.1, port 51234');
    assert.equal(await view.text('#pairing-count'), '2 sidor parkopplade');
    assert.equal(await view.text('#pairing-title'), 'PARKOPPLING');
    assert.equal(await view.text('#pairing-forget'), 'Glöm parkopplingarna');
    assert.equal(await view.text('#pairing-lead'), 'Öppna Tonvalvet på klangbro.se, välj Programmet och skriv in koden. Koden byts när den använts.');
    assert.equal(await page.locator('#warnings li').count(), 6);
    assert.equal(await page.locator('#warnings li').nth(4).innerText(), 'Spela aldrig GTA Online med ändrade filer.');
    assert.ok(await isHidden(view, '#archives-notice'));
    assert.ok(await isHidden(view, '#update'));

    await shoot(view, 'page-sv.png');
    await view.close();
  });

  test('English page with a chosen folder and a missing archive', async () => {
    const status = baseStatus({
      language: 'en', gameFolderChosen: true, gameFolder: '/games/<b>GTA</b> V', foundFolder: '/steam/common/Grand Theft Auto V',
      foundThrough: 'chosen',
    });
    status.archives[1] = { ...status.archives[1], present: false, state: 'missing' };
    const listings = baseListings();
    listings[1] = { ...listings[1], present: false, state: 'missing', containers: [] };
    const view = await openPage({ fixtures: { status, listings, journal: [], pairing: basePairing({ pairedSites: 1 }) } });
    const { page } = view;
    await page.waitForFunction(() => document.querySelectorAll('#containers li').length > 0);

    assert.equal(await page.getAttribute('html', 'lang'), 'en');
    assert.equal(await page.title(), 'Klangbro for your computer');
    assert.equal(await view.text('#game-state'), 'GTA V found. Folder chosen by you');
    assert.ok(await isHidden(view, '#game-through'), 'a chosen folder was found by no launcher');
    assert.equal(await isHidden(view, '#game-use-found'), false);
    assert.equal(await view.text('#game-use-found'), 'Use the folder found');
    assert.equal(await view.text('#game-found'), 'The program found: /steam/common/Grand Theft Auto V');
    assert.equal(await view.text('#game-folder'), '/games/<b>GTA</b> V', 'paths are shown as text, never as markup');
    assert.equal(await page.locator('#game-folder b').count(), 0);

    const resident = page.locator('#archives li').nth(1);
    assert.equal(await resident.locator('.tag').evaluate((n) => `${n.className}: ${n.textContent}`), 'tag warn: Missing');
    assert.equal(await resident.locator('.mono').innerText(), 'The archive is missing.');
    assert.equal(await resident.locator('button').isDisabled(), true);

    const residentBlock = page.locator('#containers .archive-block').nth(1);
    assert.equal(await residentBlock.locator('.archive-head').evaluate((n) => n.textContent), 'RESIDENT.rpf  0 open');
    assert.equal(await residentBlock.locator('p.lead').innerText(), 'The archive is missing.');
    assert.equal(await residentBlock.locator('li').count(), 0);
    assert.equal(await page.locator('#containers .archive-block').nth(0).locator('li').nth(2).locator('.name').innerText(),
      'Assault rifle');
    assert.equal(await page.locator('#containers .archive-block').nth(0).locator('li').nth(3).locator('.unreachable-names').innerText(),
      'Melee, Doors');

    assert.equal(await view.text('#log'), 'Nothing written yet.');
    assert.ok((await classesOf(view, '#log li')).includes('dim'));
    assert.equal(await view.text('#pairing-count'), '1 site paired');
    assert.equal(await view.text('#pairing-local'), 'The site talks only to the program on this computer. Nothing is sent anywhere else.');
    assert.equal(await view.text('#warnings-title'), 'KEEP IN MIND');

    await shoot(view, 'page-en.png');
    await page.setViewportSize({ width: 820, height: 600 });
    await shoot(view, 'page-en-820.png');
    await view.close();
  });

  test('switching the language re-renders, saves the choice and sets the window title', async () => {
    const view = await openPage({ fixtures: { status: baseStatus({ language: null }) }, locale: 'sv-FI' });
    const { page } = view;
    await page.waitForFunction(() => document.querySelectorAll('#containers li').length > 0);
    assert.equal(await page.getAttribute('html', 'lang'), 'sv', 'no stored language and a Swedish system');
    assert.deepEqual(await view.calls('set_language'), [], 'the start language is not saved');

    await page.click('#lang [data-lang="en"]');
    assert.equal(await page.getAttribute('html', 'lang'), 'en');
    assert.equal(await page.getAttribute('#lang [data-lang="en"]', 'aria-pressed'), 'true');
    assert.equal(await page.getAttribute('#lang [data-lang="sv"]', 'aria-pressed'), 'false');
    assert.deepEqual((await view.calls('set_language')).map((c) => c.args), [{ language: 'en' }]);
    assert.equal(await view.text('#game-change'), 'Change folder');
    assert.equal(await page.locator('#archives li').nth(0).locator('.tag').evaluate((n) => n.textContent), 'Changed');
    assert.equal(await page.locator('#containers .archive-head').nth(0).evaluate((n) => n.textContent), 'WEAPONS_PLAYER.rpf  3 open');
    assert.equal(await page.evaluate(() => window.__stub.titles.at(-1)), 'Klangbro for your computer');
    assert.equal(await page.title(), 'Klangbro for your computer');
    await page.waitForFunction(() => window.__stub.idle());
    assert.equal(await page.locator('#log li').nth(0).locator('.when').evaluate((n) => n.textContent), '01/03/2025, 09:05:07  the site');

    await page.setViewportSize({ width: 820, height: 600 });
    await page.click('#lang [data-lang="sv"]');
    await shoot(view, 'page-sv-820.png');
    await view.close();
  });

  test('listings are asked again only when an archive changes its path, state, presence or version', async () => {
    const view = await openPage({ fixtures: {} });
    const { page } = view;
    await page.waitForFunction(() => window.__stub.idle());
    const atStart = (await view.calls('listings')).length;
    assert.ok(atStart >= 1, 'listed at start');

    await nextRefresh(view);
    await nextRefresh(view);
    assert.equal((await view.calls('listings')).length, atStart, 'same archives: no new listing');
    assert.ok((await view.calls('pairing')).length >= 3);

    await page.evaluate(() => {
      const status = window.__stub.fixtures.status;
      status.archives[0].backups.unshift('/data/backups/WEAPONS_PLAYER.rpf/newer.rpf');
    });
    await nextRefresh(view);
    assert.equal((await view.calls('listings')).length, atStart, 'a new backup alone does not list again');

    await page.evaluate(() => { window.__stub.fixtures.status.archives[0].state = 'original'; });
    await nextRefresh(view);
    assert.equal((await view.calls('listings')).length, atStart + 1, 'a changed state lists again');
    assert.equal(await page.locator('#archives li').nth(0).locator('.tag').evaluate((n) => `${n.className}: ${n.textContent}`),
      'tag ok: Original');

    await nextRefresh(view);
    assert.equal((await view.calls('listings')).length, atStart + 1);

    // A second write into an archive that already reads changed: same state, new size or time.
    await page.evaluate(() => { window.__stub.fixtures.status.archives[1].modifiedUs += 1; });
    await nextRefresh(view);
    assert.equal((await view.calls('listings')).length, atStart + 2, 'a new modification time lists again');
    await page.evaluate(() => { window.__stub.fixtures.status.archives[1].size -= 512; });
    await nextRefresh(view);
    assert.equal((await view.calls('listings')).length, atStart + 3, 'a new size lists again');
    await view.close();
  });

  test('a restore keeps the buttons disabled while it runs and then shows the result', async () => {
    const view = await openPage({ fixtures: {} });
    const { page } = view;
    await page.waitForFunction(() => window.__stub.idle());
    await page.evaluate(() => window.__stub.hold('restore'));
    const listingsBefore = (await view.calls('listings')).length;

    const restoreButton = page.locator('#archives li').nth(0).locator('button', { hasText: 'Återställ original' });
    await restoreButton.click();
    assert.equal(await answerQuestion(view, true),
      'Återställa WEAPONS_PLAYER.rpf? Ljuden som sajten skrev in i arkivet tas bort. En säkerhetskopia av arkivet som det är nu sparas.');
    const running = page.locator('#archives li').nth(0).locator('button').nth(1);
    // The dialog's close event, on which the page starts the restore, comes a task after the dialog shuts.
    await page.waitForFunction(() => document.querySelectorAll('#archives li')[0].querySelectorAll('button')[1]
      .textContent.startsWith('Återställer'));
    assert.equal(await running.innerText(), 'Återställer …');
    assert.equal(await running.isDisabled(), true);
    assert.deepEqual((await view.calls('restore')).map((c) => c.args), [{ archive: 'WEAPONS_PLAYER.rpf' }]);

    await nextRefresh(view);
    assert.equal(await running.innerText(), 'Återställer …', 'a refresh during the restore keeps it shown as running');
    assert.equal(await page.locator('#archives li').nth(0).locator('button').nth(1).isDisabled(), true);

    await page.evaluate(() => { window.__stub.fixtures.status.archives[0].state = 'original'; });
    await page.evaluate(() => window.__stub.release('restore'));
    await page.waitForFunction(() => !document.getElementById('archives-notice').classList.contains('hidden'));
    assert.equal(await noticeHeading(view),
      'WEAPONS_PLAYER.rpf är originalet igen, kontrollerat mot hashen. Arkivet som det var sparades här:');
    assert.equal(await noticeDetail(view), '/data/backups/WEAPONS_PLAYER.rpf/20250301-091000-01-WEAPONS_PLAYER.rpf');
    assert.deepEqual(await classesOf(view, '#archives-notice'), ['notice', 'ok']);
    await page.waitForFunction((n) => window.__stub.calls.filter((c) => c.name === 'listings').length > n, listingsBefore);
    await page.waitForFunction(() => window.__stub.idle());
    const after = page.locator('#archives li').nth(0).locator('button').nth(1);
    assert.equal(await after.innerText(), 'Återställ original');
    assert.equal(await after.isEnabled(), false, 'an archive that is the original has nothing to restore');
    assert.equal(await isHidden(view, '#archives-notice'), false, 'the notice outlives the refresh its action started');
    await view.close();
  });

  test('what a restore or a put back could not do besides shows in their notice, in either language', async () => {
    const restoreWarning = { code: 'BACKUP_NOT_MADE', message: 'there was no room for a backup of the archive as it was' };
    const putBackWarning = { code: 'SOUND_NOT_KEPT', message: 'the sound was written but could not be kept: disk full' };
    const shown = {
      sv: { restore: 'Återställ original', putBackAll: 'Lägg tillbaka alla', backup: /^Det fanns inte plats för en kopia/, kept: /^Ljudet skrevs in men kunde inte sparas/ },
      en: { restore: 'Restore original', putBackAll: 'Put back all', backup: /^There was no room for a copy/, kept: /^The sound was written but could not be kept/ },
    };
    for (const lang of ['sv', 'en']) {
      const view = await openPage({
        fixtures: {
          status: baseStatus({ language: lang }),
          sounds: keptSounds(),
          restore: { archive: 'WEAPONS_PLAYER.rpf', sha256: 'ab'.repeat(32), verified: true, kept: null, warnings: [restoreWarning] },
          putBack: { archive: 'RESIDENT.rpf', sounds: [], warnings: [putBackWarning] },
        },
      });
      const { page } = view;
      const t = shown[lang];
      await page.waitForFunction(() => window.__stub.idle());
      await page.locator('#archives li').nth(0).locator('button', { hasText: t.restore }).click();
      await answerQuestion(view, true);
      await waitForNotice(view);
      const restoreLines = await page.locator('#archives-notice .notice-warning').allInnerTexts();
      assert.equal(restoreLines.length, 1);
      assert.match(restoreLines[0], t.backup);
      assert.ok(restoreLines[0].includes(restoreWarning.message), 'the program\'s reason is named too');
      assert.deepEqual(await classesOf(view, '#archives-notice'), ['notice', 'bad']);
      await page.waitForFunction(() => window.__stub.idle());

      await page.locator('#sounds button', { hasText: t.putBackAll }).first().click();
      await waitForNotice(view, 'sounds-notice');
      const putBackLines = await page.locator('#sounds-notice .notice-warning').allInnerTexts();
      assert.equal(putBackLines.length, 1);
      assert.match(putBackLines[0], t.kept);
      assert.ok(putBackLines[0].includes(putBackWarning.message));
      await shoot(view, `warnings-${lang}.png`);
      await view.close();
    }
  });

  test('a failed restore shows the text for its code above the program\'s message, or the message alone', async () => {
    const cases = [
      [{ code: 'ORIGINAL_TAMPERED', message: 'the original copy no longer hashes as recorded (expected a, found b)' },
        'The original copy no longer matches its hash and was not put back.'],
      [{ code: 'DISK_ON_FIRE', message: 'something new went wrong' }, 'something new went wrong'],
    ];
    for (const [failure, shown] of cases) {
      const view = await openPage({ fixtures: { status: baseStatus({ language: 'en' }), failures: { restore: failure } } });
      const { page } = view;
      await page.waitForFunction(() => window.__stub.idle());
      await page.locator('#archives li').nth(0).locator('button', { hasText: 'Restore original' }).click();
      await answerQuestion(view, true);
      await waitForNotice(view);
      assert.equal(await noticeHeading(view), shown);
      const details = await page.locator('#archives-notice .mono').allInnerTexts();
      assert.deepEqual(details, shown === failure.message ? [] : [failure.message]);
      assert.deepEqual(await classesOf(view, '#archives-notice'), ['notice', 'bad']);
      await page.waitForFunction(() => window.__stub.idle());
      assert.equal(await page.locator('#archives li').nth(0).locator('button').nth(1).isEnabled(), true);
      await view.close();
    }
  });

  test('the update chip appears only for a newer version, with a safe link', async () => {
    const cases = [
      [{ version: '0.1.1', url: 'https://klangbro.se/sv/sounds/program?v=0.1.1' }, 'https://klangbro.se/sv/sounds/program?v=0.1.1'],
      [{ version: '0.2-beta', url: 'javascript:alert(1)' }, 'https://klangbro.se/sv/sounds/program'],
      [{ version: '0.1.0' }, null],
      [{ version: '0.1' }, null],
      [{ version: 7 }, null],
    ];
    for (const [answer, link] of cases) {
      const view = await openPage({ fixtures: {}, update: { body: answer } });
      const { page } = view;
      await page.waitForFunction(() => window.__stub.idle());
      if (link === null) {
        await page.waitForFunction(() => window.__stub.idle());
        assert.equal(view.updateRequests.length, 1);
        assert.ok(await isHidden(view, '#update'), JSON.stringify(answer));
      } else {
        await page.waitForFunction(() => !document.getElementById('update').classList.contains('hidden'));
        assert.equal(await page.locator('#update').evaluate((n) => n.textContent), `Ny version ${answer.version} finns. Hämta`);
        const anchor = page.locator('#update a');
        assert.equal(await anchor.getAttribute('href'), link);
        assert.equal(await anchor.getAttribute('target'), '_blank');
        assert.equal(await anchor.getAttribute('rel'), 'noreferrer');
      }
      assert.equal(view.updateRequests[0].method(), 'GET');
      await view.close();
    }
  });

  test('a failing update check shows nothing', async () => {
    const view = await openPage({ fixtures: {}, update: { status: 503, body: { version: '9.9.9' } } });
    await view.page.waitForFunction(() => window.__stub.idle());
    assert.equal(view.updateRequests.length, 1);
    assert.ok(await isHidden(view, '#update'));
    assert.ok(await isHidden(view, '#archives-notice'));
    await view.close();
  });

  test('the game card says through which launcher the game was found, in the page\'s language', async () => {
    for (const [lang, place, words] of [['en', 'heroic', 'Found through Heroic'], ['sv', 'lutris', 'Hittat via Lutris'],
      ['en', 'default', 'Found in a usual install folder']]) {
      const status = baseStatus({
        language: lang, foundThrough: place, gameFolder: '/home/player/Games/Heroic/GTAV',
      });
      const view = await openPage({ fixtures: { status } });
      await view.page.waitForFunction(() => document.getElementById('game-through').textContent !== '');
      assert.equal(await view.text('#game-through'), words);
      assert.equal(await isHidden(view, '#game-through'), false);
      if (place === 'heroic') await shoot(view, 'found-through-en.png');
      await view.close();
    }
  });

  test('with the game not found the containers card says no files were found', async () => {
    const view = await openPage({ fixtures: { status: notFoundStatus(), holds: ['listings'] } });
    const { page } = view;
    await page.waitForFunction(() => document.getElementById('game-state').textContent !== '');
    assert.equal(await view.text('#game-state'), 'GTA V hittades inte');
    assert.ok((await classesOf(view, '#game-state')).includes('warn'));
    assert.equal(await isHidden(view, '#game-help'), false);
    assert.ok((await view.text('#game-help')).startsWith('Programmet letade i Steams bibliotek (~/.steam/steam'));
    assert.ok(await isHidden(view, '#game-through'));
    assert.equal(await view.text('#game-folder'), '');
    assert.equal(await view.text('#containers'), 'Inga öppna ljudfiler hittades.');
    const tags = await page.locator('#archives .tag').evaluateAll((nodes) => nodes.map((n) => `${n.className}: ${n.textContent}`));
    assert.deepEqual(tags, ['tag warn: Saknas', 'tag warn: Saknas']);
    await view.close();
  });

  test('a page started without a status shows the loading text, skips the update check and recovers', async () => {
    const view = await openPage({ fixtures: { failures: { status: { code: 'IO', message: 'disk trouble' } } }, locale: 'sv-SE' });
    const { page } = view;
    await page.waitForFunction(() => window.__stub.idle());
    assert.equal(await page.getAttribute('html', 'lang'), 'sv');
    assert.equal(await view.text('#containers'), 'Läser arkiven …');
    assert.equal(await noticeHeading(view), 'Filen kunde inte läsas eller skrivas.');
    assert.equal(await noticeDetail(view), 'disk trouble');
    assert.deepEqual(await classesOf(view, '#archives-notice'), ['notice', 'bad']);
    assert.equal((await view.calls('listings')).length, 0);

    await page.evaluate(() => { delete window.__stub.failures.status; });
    await nextRefresh(view);
    assert.equal(await view.text('#game-state'), 'GTA V hittades');
    assert.ok(await isHidden(view, '#archives-notice'), 'the failure it spoke of is over');
    assert.ok((await view.calls('listings')).length >= 1);
    assert.equal(view.updateRequests.length, 0, 'no update check without a first status');
    await view.close();
  });

  test('choosing a folder: a refused folder is shown and not refreshed, a cancelled picker refreshes', async () => {
    const failure = { code: 'NOT_GAME_FOLDER', message: '/tmp holds no x64/audio/sfx/RESIDENT.rpf or WEAPONS_PLAYER.rpf' };
    const view = await openPage({ fixtures: { status: baseStatus({ language: 'en' }), failures: { choose_game_folder: failure } } });
    const { page } = view;
    await page.waitForFunction(() => window.__stub.idle());
    const listings = (await view.calls('listings')).length;
    const statuses = (await view.calls('status')).length;

    await page.click('#game-change');
    await waitForNotice(view);
    assert.equal(await noticeHeading(view), 'The folder has no x64/audio/sfx/RESIDENT.rpf or WEAPONS_PLAYER.rpf in it.');
    assert.equal(await noticeDetail(view), failure.message);
    assert.deepEqual((await view.calls('choose_game_folder')).map((c) => c.args), [{ title: 'Choose the GTA V folder' }]);
    await page.waitForFunction(() => window.__stub.idle());
    assert.equal((await view.calls('status')).length, statuses, 'no refresh after a refused folder');

    await page.evaluate(() => { delete window.__stub.failures.choose_game_folder; });
    await page.click('#game-change');
    await page.waitForFunction((n) => window.__stub.calls.filter((c) => c.name === 'listings').length > n, listings);
    assert.ok(await isHidden(view, '#archives-notice'), 'pressing the button clears the old notice');
    await view.close();
  });

  test('pairing buttons and the found-folder button call their commands and refresh', async () => {
    const view = await openPage({ fixtures: { status: baseStatus({ gameFolderChosen: true, foundFolder: '/found' }) } });
    const { page } = view;
    await page.waitForFunction(() => window.__stub.idle());
    await page.evaluate(() => { window.__stub.fixtures.pairing.code = 'NEWC0D'; });
    await page.click('#pairing-new');
    await page.waitForFunction(() => document.getElementById('code').textContent === 'NEWC0D');
    await page.click('#pairing-forget');
    const listings = (await view.calls('listings')).length;
    await page.click('#game-use-found');
    assert.equal(await answerQuestion(view, true),
      'Använda mappen som programmet hittade, /found? Mappen du valde, /games/GTA V, glöms.');
    await page.waitForFunction((n) => window.__stub.calls.filter((c) => c.name === 'listings').length > n, listings);
    const names = (await page.evaluate(() => window.__stub.calls.map((c) => c.name)));
    for (const name of ['new_code', 'forget_pairings', 'use_found_folder']) assert.ok(names.includes(name), name);
    await view.close();
  });

  test('a refresh failure is shown in the notice and the cards keep their content', async () => {
    const view = await openPage({ fixtures: {} });
    const { page } = view;
    await page.waitForFunction(() => window.__stub.idle());
    await page.evaluate(() => { window.__stub.failures.journal = 'missing argument limit for journal'; });
    await nextRefresh(view);
    assert.equal(await noticeHeading(view), 'missing argument limit for journal');
    assert.equal(await page.locator('#log li').count(), 3);
    await view.close();
  });

  test('at the smallest window both columns stay visible, only the main area scrolls', async () => {
    const view = await openPage({ fixtures: {}, size: { width: 820, height: 600 } });
    const { page } = view;
    await page.waitForFunction(() => document.querySelectorAll('#containers li').length > 0);
    const layout = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const main = document.querySelector('.main');
      main.scrollTop = 400;
      return {
        pairingRight: box('pairing-card').right,
        pairingWidth: box('pairing-card').width,
        gameLeft: box('game-card').left,
        gameRight: box('game-card').right,
        pageWidth: document.documentElement.scrollWidth,
        mainScrolls: main.scrollHeight > main.clientHeight && main.scrollTop > 0,
        barTop: document.querySelector('.bar').getBoundingClientRect().top,
        barHeight: document.querySelector('.bar').getBoundingClientRect().height,
      };
    });
    assert.ok(layout.pairingRight <= 820, `pairing card ends at ${layout.pairingRight}`);
    assert.equal(layout.pairingWidth, 340);
    assert.ok(layout.gameRight < 820 - 340 && layout.gameLeft >= 16);
    assert.equal(layout.pageWidth, 820);
    assert.ok(layout.mainScrolls);
    assert.equal(layout.barTop, 0);
    assert.equal(layout.barHeight, 56);
    await view.close();
  });

  test('the pairing count stays on one line, clear of its buttons, in both languages', async () => {
    for (const language of ['sv', 'en']) {
      const view = await openPage({ fixtures: { status: baseStatus({ language }) } });
      const { page } = view;
      await page.waitForFunction(() => document.getElementById('pairing-count').textContent !== '');
      const layout = await page.evaluate(() => {
        const count = document.getElementById('pairing-count');
        const box = (node) => node.getBoundingClientRect();
        const buttons = [...document.querySelectorAll('#pairing-card .row-actions button')].map(box);
        const text = box(count);
        return {
          text: count.textContent,
          lines: Math.round(text.height / parseFloat(getComputedStyle(count).lineHeight)),
          overlaps: buttons.some((b) => b.left < text.right && text.left < b.right && b.top < text.bottom && text.top < b.bottom),
        };
      });
      assert.equal(layout.lines, 1, `"${layout.text}" takes ${layout.lines} lines`);
      assert.equal(layout.overlaps, false, `"${layout.text}" runs into the buttons`);
      await view.close();
    }
  });

  test('only monospaced lines and the pairing code can be selected', async () => {
    const view = await openPage({ fixtures: {} });
    const { page } = view;
    await page.waitForFunction(() => document.querySelectorAll('#containers li').length > 0);
    const selectable = await page.evaluate(() => Object.fromEntries(
      ['#code', '#game-folder', '#archives .mono', '#game-state', '#archives .name', '#pairing-lead', '#warnings li', '#name']
        .map((selector) => [selector, getComputedStyle(document.querySelector(selector)).userSelect]),
    ));
    assert.deepEqual(selectable, {
      '#code': 'text',
      '#game-folder': 'text',
      '#archives .mono': 'text',
      '#game-state': 'none',
      '#archives .name': 'none',
      '#pairing-lead': 'none',
      '#warnings li': 'none',
      '#name': 'none',
    });
    const look = await page.evaluate(() => {
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      return {
        canvas: style('body').backgroundColor,
        accentEdge: style('#pairing-card').borderTopColor,
        code: style('#code').color,
        card: style('#game-card').borderRadius,
      };
    });
    assert.deepEqual(look, {
      canvas: 'rgb(10, 10, 10)', accentEdge: 'rgb(198, 255, 61)', code: 'rgb(198, 255, 61)', card: '18px',
    });
    await view.close();
  });

  test('the page rests: an idle refresh touches nothing, and none runs while the window is hidden', async () => {
    const view = await openPage({ fixtures: {} });
    const { page } = view;
    await page.waitForFunction(() => document.querySelectorAll('#containers li').length > 0);
    await page.waitForFunction(() => window.__stub.idle());
    await page.evaluate(() => {
      window.__mutations = 0;
      new MutationObserver((records) => { window.__mutations += records.length; })
        .observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    await nextRefresh(view);
    await nextRefresh(view);
    assert.equal(await page.evaluate(() => window.__mutations), 0, 'nothing changed, nothing touched');

    await page.evaluate(() => {
      window.__hidden = true;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const statuses = (await view.calls('status')).length;
    await page.clock.runFor(10000);
    assert.equal((await view.calls('status')).length, statuses, 'no refresh while hidden');
    await page.evaluate(() => {
      window.__hidden = false;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForFunction((n) => window.__stub.calls.filter((c) => c.name === 'status').length > n, statuses);
    await view.close();
  });

  test('choosing a folder shows that the chosen folder is being checked until its listing is in', async () => {
    const view = await openPage({ fixtures: { status: baseStatus({ language: 'en' }) } });
    const { page } = view;
    await page.waitForFunction(() => window.__stub.idle());
    await page.evaluate(() => {
      window.__stub.fixtures.choose_game_folder = '/games/Picked';
      window.__stub.hold('listings');
    });
    await page.click('#game-change');
    await page.waitForFunction(() => document.getElementById('game-state').textContent === 'Checking the folder …');
    assert.equal(await view.text('#game-folder'), '/games/Picked');
    assert.equal(await page.locator('#game-change').isDisabled(), true);
    await page.evaluate(() => window.__stub.release('listings'));
    await page.waitForFunction(() => document.getElementById('game-state').textContent === 'GTA V found');
    assert.equal(await page.locator('#game-change').isEnabled(), true);
    await view.close();
  });
});

// What the page does when something goes wrong: over both transports, as the two web views carry failures.
for (const each of TRANSPORTS) {
  describe(`when something goes wrong, over ${each}`, () => {
    before(() => { transport = each; });

    test('a missing archive with its original can be put back, after the page asks', async () => {
      const status = baseStatus({ language: 'en' });
      status.archives[1] = {
        ...status.archives[1], present: false, state: 'missing', size: null, modifiedUs: null,
        original: { path: '/games/GTA V/x64/audio/sfx/RESIDENT.rpf.klangbro-original', sha256: 'cd'.repeat(32), takenAt: '2025-03-01T09:05:06Z', length: 2097152 },
      };
      const view = await openPage({ fixtures: { status } });
      const { page } = view;
      await page.waitForFunction(() => window.__stub.idle());
      const resident = page.locator('#archives li').nth(1).locator('button', { hasText: 'Restore original' });
      assert.equal(await resident.isEnabled(), true, 'a missing archive has a way back');
      assert.ok((await resident.evaluate((n) => [...n.classList])).includes('primary'));
      await resident.click();
      assert.equal(await answerQuestion(view, false),
        'Put RESIDENT.rpf back from its original copy? The archive is missing from the game folder.');
      assert.deepEqual(await view.calls('restore'), [], 'cancelled: nothing runs');
      await resident.click();
      await shoot(view, 'restore-missing-en.png');
      await answerQuestion(view, true);
      await waitForNotice(view);
      assert.deepEqual((await view.calls('restore')).map((c) => c.args), [{ archive: 'RESIDENT.rpf' }]);
      await view.close();
    });

    test('a restore refused as ARCHIVE_REPLACED offers to put the original back anyway, after a warning', async () => {
      const failure = {
        code: 'ARCHIVE_REPLACED',
        message: '/games/GTA V/x64/audio/sfx/WEAPONS_PLAYER.rpf is 1049088 bytes long, its original 1048576: it was replaced from outside',
      };
      for (const lang of ['sv', 'en']) {
        const view = await openPage({ fixtures: { status: baseStatus({ language: lang }), failures: { restore: failure } } });
        const { page } = view;
        const t = lang === 'sv'
          ? { restore: 'Återställ original', force: 'Lägg tillbaka originalet ändå', launcher: /startprogrammet kan ladda ner den igen/ }
          : { restore: 'Restore original', force: 'Put the original back anyway', launcher: /launcher may download it again/ };
        await page.waitForFunction(() => window.__stub.idle());
        await page.locator('#archives li').nth(0).locator('button', { hasText: t.restore }).click();
        await answerQuestion(view, true);
        await waitForNotice(view);
        assert.match(await noticeHeading(view), lang === 'sv' ? /speluppdatering/ : /game update/);
        assert.equal(await noticeDetail(view), failure.message);
        const force = page.locator('#archives-notice button', { hasText: t.force });
        await shoot(view, `replaced-choice-${lang}.png`);
        await page.evaluate(() => { delete window.__stub.failures.restore; });
        await force.click();
        assert.match(await answerQuestion(view, true), t.launcher);
        await page.waitForFunction(() => window.__stub.calls.filter((c) => c.name === 'restore').length === 2);
        assert.deepEqual((await view.calls('restore')).map((c) => c.args),
          [{ archive: 'WEAPONS_PLAYER.rpf' }, { archive: 'WEAPONS_PLAYER.rpf', force: true }]);
        await waitForNotice(view);
        assert.deepEqual(await classesOf(view, '#archives-notice'), ['notice', 'ok']);
        await view.close();
      }
    });

    test('your sounds: each state in both languages, the update note, and put back one or all', async () => {
      const putBack = {
        archive: 'RESIDENT.rpf',
        sounds: [
          { streamIds: [70], file: 'collision', outcome: 'putBack', report: {}, error: null },
          { streamIds: [71], file: null, outcome: 'failed', report: null, error: { code: 'IO', message: 'disk full' } },
        ],
      };
      const words = {
        sv: {
          title: 'DINA LJUD', states: ['På plats', 'Borttaget', 'Får inte plats', 'Filen finns inte', 'Borttaget'],
          names: ['Pistol', 'Kollision', 'Ljud-id 72', 'Ljud-id 74, 75', 'Ljud-id 71'], update: /speluppdatering|uppdatering/,
          one: 'Lägg tillbaka', all: 'Lägg tillbaka alla', done: '1 ljud lades tillbaka. 1 ljud kunde inte läggas tillbaka:',
          dropped: /För att hålla sig under 256 MB .*Ljud-id 60/,
        },
        en: {
          title: 'YOUR SOUNDS', states: ['In place', 'Taken out', 'No room', 'Gone', 'Taken out'],
          names: ['Pistol', 'Collision', 'Sound id 72', 'Sound id 74, 75', 'Sound id 71'], update: /update or the launcher/,
          one: 'Put back', all: 'Put back all', done: '1 sound put back. 1 sound was not put back:',
          dropped: /To stay under 256 MB .*Sound id 60/,
        },
      };
      for (const lang of ['sv', 'en']) {
        const t = words[lang];
        const status = baseStatus({ language: lang });
        status.archives[1].state = 'changed';
        const view = await openPage({ fixtures: { status, sounds: keptSounds(), putBack } });
        const { page } = view;
        await page.waitForFunction(() => document.querySelectorAll('#sounds li').length === 5);
        assert.equal(await view.text('#sounds-title'), t.title);
        assert.equal(await isHidden(view, '#sounds-update'), false);
        assert.match(await view.text('#sounds-update'), t.update);
        assert.deepEqual(await page.locator('#sounds li .tag').allInnerTexts(), t.states.map((w) => w.toUpperCase()));
        assert.deepEqual(await page.locator('#sounds li .name').allInnerTexts(), t.names);
        assert.match(await view.text('#sounds .sounds-dropped'), t.dropped);
        assert.equal(await page.locator('#sounds .archive-block').nth(0).locator('button').count(), 0, 'nothing to put back');
        assert.equal(await page.locator('#sounds li').nth(2).locator('button').count(), 0, 'no room: no button');
        await shoot(view, `sounds-${lang}.png`);

        await page.locator('#sounds li').nth(1).locator('button', { hasText: t.one }).click();
        await waitForNotice(view, 'sounds-notice');
        assert.deepEqual((await view.calls('put_back')).map((c) => c.args), [{ archive: 'resident', streamIds: [70] }]);
        assert.equal(await noticeHeading(view, 'sounds-notice'), t.done);
        assert.match(await noticeDetail(view, 'sounds-notice'), /Sound id 71|Ljud-id 71/);
        assert.deepEqual(await classesOf(view, '#sounds-notice'), ['notice', 'bad']);

        await page.locator('#sounds .archive-block').nth(1).locator('button', { hasText: t.all }).click();
        await page.waitForFunction(() => window.__stub.calls.filter((c) => c.name === 'put_back').length === 2);
        assert.deepEqual((await view.calls('put_back'))[1].args, { archive: 'resident' });
        await view.close();
      }
    });

    test('your sounds: nothing kept says so, and a restore refused as replaced brings the update note', async () => {
      const failure = { code: 'ARCHIVE_REPLACED', message: 'replaced from outside' };
      const view = await openPage({ fixtures: { status: baseStatus({ language: 'en' }), failures: { restore: failure } } });
      const { page } = view;
      await page.waitForFunction(() => document.querySelector('#sounds p.lead') !== null);
      assert.equal(await view.text('#sounds p.lead'), 'No sounds kept yet.');
      assert.equal(await isHidden(view, '#sounds-update'), true);
      await page.locator('#archives li').nth(0).locator('button', { hasText: 'Restore original' }).click();
      await answerQuestion(view, true);
      await waitForNotice(view);
      await page.waitForFunction(() => !document.getElementById('sounds-update').classList.contains('hidden'));
      await view.close();
    });

    test('a notice goes with the next action and when the archives it speaks of change', async () => {
      const failure = { code: 'IO', message: 'copying the original back over /games/GTA V/x64/audio/sfx/WEAPONS_PLAYER.rpf: Permission denied' };
      const view = await openPage({ fixtures: { status: baseStatus({ language: 'en' }), failures: { restore: failure } } });
      const { page } = view;
      await page.waitForFunction(() => window.__stub.idle());
      await page.locator('#archives li').nth(0).locator('button', { hasText: 'Restore original' }).click();
      await answerQuestion(view, true);
      await waitForNotice(view);
      await page.waitForFunction(() => window.__stub.idle());
      assert.equal(await noticeHeading(view), 'The file could not be read or written.');
      assert.equal(await noticeDetail(view), failure.message, 'the program\'s message names the step, the file and the reason');
      await shoot(view, 'failure-notice-en.png');
      await nextRefresh(view);
      assert.equal(await isHidden(view, '#archives-notice'), false, 'nothing changed: the notice stays');

      await page.evaluate(() => { window.__stub.fixtures.status.archives[1].modifiedUs += 1; });
      await nextRefresh(view);
      assert.ok(await isHidden(view, '#archives-notice'), 'another archive changed: the notice no longer holds');

      await page.locator('#archives li').nth(0).locator('button', { hasText: 'Restore original' }).click();
      await answerQuestion(view, true);
      await waitForNotice(view);
      await page.click('#pairing-new');
      assert.ok(await isHidden(view, '#archives-notice'), 'the next action takes the notice away');
      await view.close();
    });

    test('forget pairings that could not be saved says so, in both languages, and refreshes', async () => {
      const failure = { code: 'IO', message: 'putting the new settings in place of /home/p/.config/com.klangbro.companion/settings.json: Read-only file system' };
      const cases = [
        ['sv', 'Att parkopplingarna glömts kunde inte sparas. Sajterna är utestängda bara tills programmet avslutas.'],
        ['en', 'Forgetting the pairings could not be saved. The sites are shut out only until the program ends.'],
      ];
      for (const [lang, heading] of cases) {
        const view = await openPage({ fixtures: { status: baseStatus({ language: lang }), failures: { forget_pairings: failure } } });
        const { page } = view;
        await page.waitForFunction(() => window.__stub.idle());
        await page.evaluate(() => { window.__stub.fixtures.pairing.pairedSites = 0; });
        await page.click('#pairing-forget');
        await waitForNotice(view, 'pairing-notice');
        assert.equal(await noticeHeading(view, 'pairing-notice'), heading);
        assert.equal(await noticeDetail(view, 'pairing-notice'), failure.message);
        assert.deepEqual(await classesOf(view, '#pairing-notice'), ['notice', 'bad']);
        await page.waitForFunction(() => document.getElementById('pairing-count').textContent !== '2 sidor parkopplade'
          && document.getElementById('pairing-count').textContent !== '2 sites paired');
        assert.equal(await view.text('#pairing-count'), lang === 'sv' ? 'Ingen sida parkopplad' : 'No site paired');
        await shoot(view, `forget-failed-${lang}.png`);
        await view.close();
      }
    });

    test('show backups that cannot open the folder shows the folder\'s path to copy', async () => {
      const view = await openPage({ fixtures: { failures: { reveal: { code: 'IO', message: 'starting the file manager on /data/backups/WEAPONS_PLAYER.rpf: No such file or directory' } } } });
      const { page } = view;
      await page.waitForFunction(() => window.__stub.idle());
      await page.locator('#archives li').nth(0).locator('button', { hasText: 'Visa säkerhetskopior' }).click();
      await waitForNotice(view);
      assert.equal(await noticeHeading(view), 'Mappen kunde inte öppnas. Säkerhetskopiorna ligger här:');
      assert.equal(await noticeDetail(view), '/data/backups/WEAPONS_PLAYER.rpf');
      assert.equal(await page.locator('#archives-notice .mono').evaluate((n) => getComputedStyle(n).userSelect), 'text');
      await view.close();
    });

    test('the found folder is offered only when it differs from the chosen one, and the choice stays when cancelled', async () => {
      const view = await openPage({ fixtures: { status: baseStatus({ language: 'en', gameFolderChosen: true, foundFolder: null }) } });
      const { page } = view;
      await page.waitForFunction(() => window.__stub.idle());
      assert.ok(await isHidden(view, '#game-use-found'), 'nothing else found: nothing offered');
      assert.ok(await isHidden(view, '#game-found'));
      await page.evaluate(() => { window.__stub.fixtures.status.foundFolder = '/steam/common/Grand Theft Auto V'; });
      await nextRefresh(view);
      assert.equal(await isHidden(view, '#game-use-found'), false);
      await page.click('#game-use-found');
      assert.equal(await answerQuestion(view, false),
        'Use the folder the program found, /steam/common/Grand Theft Auto V? The folder you chose, /games/GTA V, is dropped.');
      assert.deepEqual(await view.calls('use_found_folder'), []);
      await view.close();
    });

    test('words: paths wrap at separators, the out-of-reach row shows its whole list', async () => {
      const listings = baseListings();
      listings[0].unreachable = Array.from({ length: 10 }, (_, i) => ({ file: `f${i}`, nameSv: `Explosioner ${i}`, nameEn: `Explosions ${i}` }));
      const status = baseStatus({ language: 'en', gameFolder: '/home/player/.local/share/Steam/steamapps/common/Grand Theft Auto V' });
      const view = await openPage({ fixtures: { status, listings }, size: { width: 820, height: 600 } });
      const { page } = view;
      await page.waitForFunction(() => document.querySelectorAll('#containers li').length > 0);
      assert.equal(await page.locator('#game-folder wbr').count(), 8, 'a break after each separator');
      const row = page.locator('#containers li.unreachable');
      const cut = await row.evaluate((item) => [...item.querySelectorAll('span')].some((n) => n.scrollWidth > n.clientWidth));
      assert.equal(cut, false, 'nothing in the row is cut');
      assert.equal(await row.locator('.unreachable-names').innerText(), listings[0].unreachable.map((k) => k.nameEn).join(', '));
      assert.equal(await row.locator('.unreachable-why').innerText(),
        'Stored encrypted in the archive, or one of the unnamed files above. The program cannot read or change them.');
      await row.scrollIntoViewIfNeeded();
      await shoot(view, 'out-of-reach-en-820.png');
      await view.close();
    });
  });
}
