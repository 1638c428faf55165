// A JavaScript CPU profile of a running program's page, by script: shows
// what the page scripts (ours, the player's, the page's own) cost per second.
//
// Run the program with QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:<port> (the
// session bench passes its environment on), then, while the page plays:
//   node --experimental-websocket bench/session/page_script_profile.mjs <port> [seconds]
// (Node 22 needs no flag.) Prints self time in ms per second of wall time by
// script URL, then the scripts other than the player's core, each to 0.001 ms/s.
const port = process.argv[2] || '9333';
const seconds = Number(process.argv[3] || 10);
const targets = await (await fetch(`http://127.0.0.1:${port}/json`)).json();
const target = targets.find(t => t.type === 'page');
if (!target) throw new Error('no page to profile');
const ws = new WebSocket(target.webSocketDebuggerUrl);
let lastId = 0;
const pending = new Map();
const send = (method, params = {}) => new Promise(resolve => {
  const id = ++lastId;
  pending.set(id, resolve);
  ws.send(JSON.stringify({id, method, params}));
});
ws.onmessage = e => {
  const m = JSON.parse(e.data);
  if (m.id && pending.has(m.id)) { pending.get(m.id)(m.result); pending.delete(m.id); }
};
await new Promise(resolve => { ws.onopen = resolve; });
await send('Profiler.enable');
await send('Profiler.setSamplingInterval', {interval: 200});
await send('Profiler.start');
await new Promise(resolve => setTimeout(resolve, seconds * 1000));
const {profile} = await send('Profiler.stop');
ws.close();

const nodes = new Map(profile.nodes.map(n => [n.id, n]));
const byScript = new Map();
profile.samples.forEach((sample, i) => {
  const frame = nodes.get(sample).callFrame;
  const key = frame.url || `(${frame.functionName})`;
  byScript.set(key, (byScript.get(key) || 0) + (profile.timeDeltas[i + 1] || 0) / 1000);
});
const row = ([key, ms], digits) => console.log(`| ${(ms / seconds).toFixed(digits)} | ${key.slice(0, 100)} |`);
console.log(`page script profile, ${seconds} s, sampled every 0.2 ms; self time in ms per second`);
console.log('| ms/s | script |\n|---|---|');
[...byScript.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12).forEach(e => row(e, 2));
console.log('\nscripts other than the player\'s core\n| ms/s | script |\n|---|---|');
[...byScript.entries()].filter(([k]) => !k.startsWith('(') && !k.includes('core.ruffle'))
  .sort((a, b) => b[1] - a[1]).forEach(e => row(e, 3));
