// Headless Chromium for the browser tests: Debian's chromium, driven by playwright-core from the repository's
// node_modules. Without either the test ends as skipped (77, which ctest reports as such), saying what to install.
import { existsSync } from 'node:fs';

export const CHROMIUM = '/usr/bin/chromium';
const SKIPPED = 77;

// playwright-core's chromium launcher; `what` names the tests in the line printed when they are skipped.
export async function chromiumOrSkip(what) {
  if (!existsSync(CHROMIUM)) {
    console.log(`SKIPPED: ${what} need Chromium at ${CHROMIUM} (Debian package chromium)`);
    process.exit(SKIPPED);
  }
  try {
    return (await import('playwright-core')).chromium;
  } catch {
    console.log('SKIPPED: playwright-core is not installed in the repository root (run npm ci there)');
    process.exit(SKIPPED);
  }
}
