// The window page in headless Chromium, against a stand-in for the shell's companion object.
// Run directly with node (not through `node --test`), so that a missing browser can end it as skipped (77).
// Set KLANGBRO_PAGE_SHOTS to a folder to keep screenshots of both languages at both window sizes.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { CHROMIUM, chromiumOrSkip } from '../support/chromium.mjs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { startPageServer } from './support/page_server.mjs';
import {
  baseListings,
  basePairing,
  baseStatus,
  installCompanion,
  notFoundStatus,
  withDefaults,
} from './support/fixtures.mjs';

const UPDATE_URL = 'https://klangbro.se/api/companion/latest';

const chromium = await chromiumOrSkip('the page tests');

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
  await page.addInitScript(installCompanion, withDefaults(fixtures));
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
  if (shotsFolder) await view.page.screenshot({ path: path.join(shotsFolder, name) });
}

const classesOf = (view, selector) => view.page.locator(selector).evaluate((node) => [...node.classList]);
const isHidden = (view, selector) => view.page.locator(selector).evaluate((node) => node.classList.contains('hidden'));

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
  assert.equal(await unreachable.locator('.secondary').innerText(), 'Närstrid, Dörrar');
  assert.equal(await page.locator('#containers > p').count(), 0);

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
  assert.equal(await view.text('#pairing-count'), '2 sidor parade');
  assert.equal(await view.text('#pairing-lead'), 'Öppna Tonvalvet på klangbro.se, välj Programmet och skriv in koden. Koden byts när den använts.');
  assert.equal(await page.locator('#warnings li').count(), 6);
  assert.equal(await page.locator('#warnings li').nth(4).innerText(), 'Spela aldrig GTA Online med ändrade filer.');
  assert.ok(await isHidden(view, '#archives-notice'));
  assert.ok(await isHidden(view, '#update'));

  await shoot(view, 'page-sv.png');
  await view.close();
});

test('English page with a chosen folder and a missing archive', async () => {
  const status = baseStatus({ language: 'en', gameFolderChosen: true, gameFolder: '/games/<b>GTA</b> V' });
  status.archives[1] = { ...status.archives[1], present: false, state: 'missing' };
  const listings = baseListings();
  listings[1] = { ...listings[1], present: false, state: 'missing', containers: [] };
  const view = await openPage({ fixtures: { status, listings, journal: [], pairing: basePairing({ pairedSites: 1 }) } });
  const { page } = view;
  await page.waitForFunction(() => document.querySelectorAll('#containers li').length > 0);

  assert.equal(await page.getAttribute('html', 'lang'), 'en');
  assert.equal(await page.title(), 'Klangbro for your computer');
  assert.equal(await view.text('#game-state'), 'GTA V found. Folder chosen by you');
  assert.equal(await isHidden(view, '#game-use-found'), false);
  assert.equal(await view.text('#game-use-found'), 'Use the folder found');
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
  assert.equal(await page.locator('#containers .archive-block').nth(0).locator('li').nth(3).locator('.secondary').innerText(),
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

test('listings are asked again only when an archive changes its path, state or presence', async () => {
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
  const running = page.locator('#archives li').nth(0).locator('button').nth(1);
  assert.equal(await running.innerText(), 'Återställer …');
  assert.equal(await running.isDisabled(), true);
  assert.deepEqual((await view.calls('restore')).map((c) => c.args), [{ archive: 'WEAPONS_PLAYER.rpf' }]);

  await nextRefresh(view);
  assert.equal(await running.innerText(), 'Återställer …', 'a refresh during the restore keeps it shown as running');
  assert.equal(await page.locator('#archives li').nth(0).locator('button').nth(1).isDisabled(), true);

  await page.evaluate(() => { window.__stub.fixtures.status.archives[0].state = 'original'; });
  await page.evaluate(() => window.__stub.release('restore'));
  await page.waitForFunction(() => !document.getElementById('archives-notice').classList.contains('hidden'));
  assert.equal(await view.text('#archives-notice'), 'WEAPONS_PLAYER.rpf är originalet igen, kontrollerat mot hashen.');
  assert.deepEqual(await classesOf(view, '#archives-notice'), ['notice', 'ok']);
  await page.waitForFunction((n) => window.__stub.calls.filter((c) => c.name === 'listings').length > n, listingsBefore);
  await page.waitForFunction(() => window.__stub.idle());
  const after = page.locator('#archives li').nth(0).locator('button').nth(1);
  assert.equal(await after.innerText(), 'Återställ original');
  assert.equal(await after.isEnabled(), true);
  await view.close();
});

test('a failed restore shows the text for its code, or its message for a code without one', async () => {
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
    await page.waitForFunction(() => !document.getElementById('archives-notice').classList.contains('hidden'));
    assert.equal(await view.text('#archives-notice'), shown);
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

test('with the game not found the containers card says no files were found', async () => {
  const view = await openPage({ fixtures: { status: notFoundStatus(), holds: ['listings'] } });
  const { page } = view;
  await page.waitForFunction(() => document.getElementById('game-state').textContent !== '');
  assert.equal(await view.text('#game-state'), 'GTA V hittades inte');
  assert.ok((await classesOf(view, '#game-state')).includes('warn'));
  assert.equal(await isHidden(view, '#game-help'), false);
  assert.ok((await view.text('#game-help')).startsWith('Programmet letade i Epic Games'));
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
  assert.equal(await view.text('#archives-notice'), 'Filen kunde inte läsas eller skrivas.');
  assert.deepEqual(await classesOf(view, '#archives-notice'), ['notice', 'bad']);
  assert.equal((await view.calls('listings')).length, 0);

  await page.evaluate(() => { delete window.__stub.failures.status; });
  await nextRefresh(view);
  assert.equal(await view.text('#game-state'), 'GTA V hittades');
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
  await page.waitForFunction(() => !document.getElementById('archives-notice').classList.contains('hidden'));
  assert.equal(await view.text('#archives-notice'),
    'The folder has no x64\\audio\\sfx\\RESIDENT.rpf or WEAPONS_PLAYER.rpf in it.');
  await page.waitForFunction(() => window.__stub.idle());
  assert.equal((await view.calls('status')).length, statuses, 'no refresh after a refused folder');

  await page.evaluate(() => { delete window.__stub.failures.choose_game_folder; });
  await page.click('#game-change');
  await page.waitForFunction((n) => window.__stub.calls.filter((c) => c.name === 'listings').length > n, listings);
  assert.ok(await isHidden(view, '#archives-notice'), 'pressing the button clears the old notice');
  await view.close();
});

test('pairing buttons and the found-folder button call their commands and refresh', async () => {
  const view = await openPage({ fixtures: { status: baseStatus({ gameFolderChosen: true }) } });
  const { page } = view;
  await page.waitForFunction(() => window.__stub.idle());
  await page.evaluate(() => { window.__stub.fixtures.pairing.code = 'NEWC0D'; });
  await page.click('#pairing-new');
  await page.waitForFunction(() => document.getElementById('code').textContent === 'NEWC0D');
  await page.click('#pairing-forget');
  const listings = (await view.calls('listings')).length;
  await page.click('#game-use-found');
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
  assert.equal(await view.text('#archives-notice'), 'missing argument limit for journal');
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
