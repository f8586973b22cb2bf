// Talks to the bridge the way the site does: from another origin, with preflights, pairing and a token.
// Each step is recorded; the harness reads window.bridgeSteps once window.bridgeDone is set.
const params = new URLSearchParams(location.search);
const bridge = `http://127.0.0.1:${params.get('port')}`;
const steps = [];
window.bridgeSteps = steps;

function record(name, details) {
  steps.push({ name, ...details });
  document.getElementById('log').textContent += `${name}: ${JSON.stringify(details)}\n`;
}

async function call(path, options = {}, token = null) {
  const headers = { ...(options.headers || {}) };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(bridge + path, { ...options, headers });
  return response;
}

async function run() {
  const status = await call('/status');
  const statusBody = await status.json();
  record('status', { status: status.status, paired: statusBody.paired, gameFound: statusBody.gameFound });

  const refused = await call('/containers');
  record('unpaired', { status: refused.status, code: (await refused.json()).code });

  const paired = await call('/pair', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ code: ` ${params.get('code').toLowerCase()} ` }),
  });
  const token = (await paired.json()).token;
  record('pair', { status: paired.status, tokenLength: token ? token.length : 0 });

  const listing = await call('/containers', {}, token);
  const archives = await listing.json();
  const resident = archives.find((a) => a.archive === 'resident');
  record('containers', {
    status: listing.status, count: resident.containers.length, length1: resident.containers[1].length,
  });

  const read = await call('/containers/resident/1', {}, token);
  const bytes = await read.arrayBuffer();
  record('read', { status: read.status, type: read.headers.get('content-type'), size: bytes.byteLength });

  const replacement = await (await fetch('/replacement.awc')).arrayBuffer();
  const written = await call('/containers/resident/1', {
    method: 'PUT',
    headers: { 'Content-Type': 'application/octet-stream' },
    body: replacement,
  }, token);
  const report = await written.json();
  record('write', { status: written.status, written: report.written, state: report.state, zeroed: report.zeroed });

  const restored = await call('/restore/resident', { method: 'POST' }, token);
  const result = await restored.json();
  record('restore', { status: restored.status, verified: result.verified });

  let rejected = false;
  try {
    await call('/log', { headers: { 'X-Other': '1' } }, token);
  } catch {
    rejected = true;
  }
  record('blocked', { rejected });

  const log = await call('/log', {}, token);
  record('log', { status: log.status, kinds: (await log.json()).map((e) => e.kind) });
}

run()
  .catch((error) => record('failure', { message: String(error) }))
  .finally(() => { window.bridgeDone = true; });
