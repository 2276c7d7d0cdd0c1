// Devices: pairing with a simulated peer, trust, this device's profile, local remarks, the
// execution policy and concurrency, and the discovery retry. Every change is followed by a
// "network" event.
//
// Scenario keys ("devices" in scenario.json), all optional:
//   peerConfirmMs:      the simulated peer confirms a pairing this long after it is listed (1500);
//                       a negative value means the peer never confirms by itself.
//   channelReadyMs:     after trust, the encrypted channel is ready this much later (600).
//   pairingMinutes:     how long a pairing code is valid (5).
//   concurrencyAnswer:  the concurrency limit to answer instead of the one asked for.
//   retryOnline:        ids or names of nearby devices that turn online and verified after a
//                       discovery retry, retryDelayMs (300) later.
import { randomInt, randomUUID } from 'node:crypto';

import { isoTime } from '../store/records.mjs';
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

const REMARK_LIMIT = 80;
const PICTURE_LIMIT = 4_096;
const ICON_IDS = new Set(['monitor', 'laptop', 'terminal', 'bot', 'spark', 'rocket']);
const PICTURE = /^data:image\/(png|jpeg|webp);base64,[A-Za-z0-9+/]+={0,2}$/;
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/;
const APPROVAL_MODES = new Set(['ask', 'auto', 'full']);

function ownerOnly(user) {
  if (!user.owner) throw new HttpError(403, texts.ownerOnly);
}

function isName(value) {
  return typeof value === 'string' && value.trim() !== '' && value.length <= REMARK_LIMIT && !CONTROL.test(value);
}

function options(app) {
  const devices = app.scenario.devices ?? {};
  const number = (value, fallback) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
  return {
    peerConfirmMs: number(devices.peerConfirmMs, 1_500),
    channelReadyMs: number(devices.channelReadyMs, 600),
    pairingMinutes: number(devices.pairingMinutes, 5),
    concurrencyAnswer: Number.isInteger(devices.concurrencyAnswer) ? devices.concurrencyAnswer : null,
    retryOnline: Array.isArray(devices.retryOnline) ? devices.retryOnline : [],
    retryDelayMs: number(devices.retryDelayMs, 300),
  };
}

// Simulated peers act on their own clock; a timer never keeps the process alive, and a failure in
// it (the service closing meanwhile) is reported rather than thrown out of the timer.
function later(ms, work) {
  const run = () => {
    try {
      work();
    } catch (failure) {
      process.stderr.write(`stand-in: simulated peer step failed: ${failure?.stack ?? failure}\n`);
    }
  };
  setTimeout(run, Math.max(0, ms)).unref?.();
}

function network(app) {
  return app.workspace.record.network;
}

function nodesNamed(app, idOrName) {
  const net = network(app);
  return [...net.paired, ...net.nearby].filter((node) => node.id === idOrName || node.name === idOrName);
}

/** Trust follows both confirmations; a paired copy is kept so the workspace lists the device. */
function establishTrust(app, pairing) {
  const net = network(app);
  net.pairings = net.pairings.filter((candidate) => candidate.id !== pairing.id);
  for (const node of [...net.nearby, ...net.paired].filter((candidate) => candidate.id === pairing.nodeID)) node.trusted = true;
  const nearby = net.nearby.find((node) => node.id === pairing.nodeID);
  if (nearby && !net.paired.some((node) => node.id === nearby.id)) net.paired.push(structuredClone(nearby));
  app.commit('network');
  later(options(app).channelReadyMs, () => {
    for (const node of [...net.nearby, ...net.paired].filter((candidate) => candidate.id === pairing.nodeID && candidate.trusted)) {
      node.channelReady = node.online;
    }
    app.commit('network');
  });
}

// A pairing's code is valid until its `expiresAt`; after that no confirmation establishes trust.
function expired(app, pairing) {
  return app.now() >= Date.parse(pairing.expiresAt);
}

// An expired pairing is no longer listed: the device can be asked to pair again.
function dropPairing(app, pairing) {
  const net = network(app);
  net.pairings = net.pairings.filter((candidate) => candidate !== pairing);
  app.commit('network');
}

function pairingByID(app, id) {
  const pairing = network(app).pairings.find((candidate) => candidate.id === id);
  if (!pairing) throw new HttpError(404, texts.deviceUnknown);
  return pairing;
}

export function addDeviceRoutes(router) {
  router.add('POST', '/network/pairings', ({ app, user, body }) => {
    ownerOnly(user);
    field.objectBody(body);
    const node = network(app).nearby.find((candidate) => candidate.id === body.nodeID);
    if (!node || !node.online || node.trusted) throw new HttpError(400, texts.deviceUnknown);
    const net = network(app);
    net.pairings = net.pairings.filter((candidate) => candidate.nodeID !== node.id);
    const { peerConfirmMs, pairingMinutes } = options(app);
    const pairing = {
      id: randomUUID(), nodeID: node.id, direction: 'outgoing', code: String(randomInt(0, 1_000_000)).padStart(6, '0'),
      expiresAt: isoTime(app.now() + pairingMinutes * 60_000), localConfirmed: false, remoteConfirmed: false,
    };
    net.pairings.push(pairing);
    app.commit('network');
    if (peerConfirmMs >= 0) {
      later(peerConfirmMs, () => {
        if (!net.pairings.includes(pairing)) return;
        if (expired(app, pairing)) return dropPairing(app, pairing);
        pairing.remoteConfirmed = true;
        if (pairing.localConfirmed) establishTrust(app, pairing);
        else app.commit('network');
      });
    }
    return { id: pairing.id };
  });

  router.add('POST', '/network/pairings/{id}/confirm', ({ app, user, params }) => {
    ownerOnly(user);
    const pairing = pairingByID(app, params.id);
    if (expired(app, pairing)) {
      dropPairing(app, pairing);
      throw new HttpError(409, texts.pairingExpired);
    }
    pairing.localConfirmed = true;
    if (pairing.remoteConfirmed) establishTrust(app, pairing);
    else app.commit('network');
    return {};
  });

  router.add('POST', '/network/pairings/{id}/cancel', ({ app, user, params }) => {
    ownerOnly(user);
    const net = network(app);
    net.pairings = net.pairings.filter((candidate) => candidate.id !== params.id);
    app.commit('network');
    return {};
  });

  router.add('POST', '/network/trusted/{id}/revoke', ({ app, user, body, params }) => {
    ownerOnly(user);
    field.confirmed(field.objectBody(body));
    const net = network(app);
    if (!net.paired.some((node) => node.id === params.id) && !net.nearby.some((node) => node.id === params.id && node.trusted)) {
      throw new HttpError(404, texts.deviceUnknown);
    }
    net.paired = net.paired.filter((node) => node.id !== params.id);
    net.pairings = net.pairings.filter((pairing) => pairing.nodeID !== params.id);
    for (const node of net.nearby.filter((candidate) => candidate.id === params.id)) {
      node.trusted = false;
      node.channelReady = false;
      node.remark = null;
    }
    // What the device sent that still runs here stops with the trust it was sent under.
    for (const task of app.workspace.record.tasks.filter((candidate) => candidate.remoteOrigin?.ownerNodeID === params.id)) {
      app.engine.stopTask(task.id, { commit: false });
    }
    app.commit('network');
    return {};
  });

  router.add('POST', '/network/profile', ({ app, user, body }) => {
    ownerOnly(user);
    field.objectBody(body);
    const icon = body.icon;
    if (!isName(body.name) || typeof icon !== 'string' || icon.length > PICTURE_LIMIT || !(ICON_IDS.has(icon) || PICTURE.test(icon))) throw field.invalid();
    const local = network(app).local;
    if (!local) throw new HttpError(409, texts.deviceUnknown);
    local.name = body.name.trim();
    local.icon = icon;
    app.commit('network');
    return {};
  });

  router.add('POST', '/network/nodes/{id}/remark', ({ app, user, body, params }) => {
    ownerOnly(user);
    field.objectBody(body);
    const remark = body.remark === null ? null : isName(body.remark) ? body.remark.trim() : undefined;
    if (remark === undefined) throw field.invalid();
    const nodes = [...network(app).paired, ...network(app).nearby].filter((node) => node.id === params.id && node.trusted && !node.local);
    if (nodes.length === 0) throw new HttpError(404, texts.deviceUnknown);
    for (const node of nodes) node.remark = remark;
    app.commit('network');
    return {};
  });

  router.add('POST', '/network/execution-policy', ({ app, user, body }) => {
    ownerOnly(user);
    field.objectBody(body);
    field.confirmed(body);
    if (typeof body.enabled !== 'boolean' || !APPROVAL_MODES.has(body.approvalMode)) throw field.invalid();
    const record = app.workspace.record;
    const projectID = field.textOrNull(body.projectID);
    const model = field.textOrNull(body.model);
    if (body.enabled && (!record.projects.some((project) => project.id === projectID) || !record.engine.models.some((entry) => entry.id === model))) {
      throw field.invalid();
    }
    record.executionPolicy = {
      ...record.executionPolicy,
      enabled: body.enabled,
      approvalMode: body.approvalMode,
      projectID,
      model,
      reasoningEffort: body.enabled ? field.textOrNull(body.reasoningEffort) : null,
      updatedAt: isoTime(app.now()),
    };
    app.commit('network');
    return {};
  });

  router.add('POST', '/network/execution-concurrency', ({ app, user, body }) => {
    ownerOnly(user);
    field.objectBody(body);
    if (!Number.isInteger(body.maxConcurrent)) throw field.invalid();
    const { concurrencyAnswer } = options(app);
    const maxConcurrent = Math.min(10, Math.max(1, concurrencyAnswer ?? body.maxConcurrent));
    const record = app.workspace.record;
    record.executionPolicy = { ...record.executionPolicy, maxConcurrent, updatedAt: isoTime(app.now()) };
    app.commit('network');
    return { maxConcurrent };
  });

  router.add('POST', '/network/diagnostics/retry', ({ app, body }) => {
    field.objectBody(body);
    const net = network(app);
    net.diagnostics = { mdnsActive: true, udpActive: true, incompatibleAnnouncementAt: null, ...(net.diagnostics ?? {}) };
    const { retryOnline, retryDelayMs } = options(app);
    app.commit('network');
    later(retryDelayMs, () => {
      for (const node of retryOnline.flatMap((idOrName) => nodesNamed(app, idOrName))) {
        node.online = true;
        node.verified = true;
        node.channelReady = node.trusted;
      }
      net.diagnostics.lastProbe = { at: isoTime(app.now()), stage: 'verified' };
      app.commit('network');
    });
    return {};
  });
}

/** Test control only: sets one device's CPU load, as a new report from it would. */
export function addDeviceTestRoutes(router) {
  router.add('POST', '/test/device-load', ({ app, body }) => {
    field.objectBody(body);
    if (typeof body.cpuPercent !== 'number' || typeof body.node !== 'string') throw field.invalid();
    const nodes = nodesNamed(app, body.node).filter((node) => node.worker?.load);
    if (body.node === network(app).local?.name && network(app).local.worker?.load) nodes.push(network(app).local);
    if (nodes.length === 0) throw new HttpError(404, texts.deviceUnknown);
    const ids = new Set(nodes.map((node) => node.id));
    for (const node of nodes) node.worker.load.cpuPercent = body.cpuPercent;
    for (const worker of network(app).brains.flatMap((brain) => brain.workers ?? [])) {
      if (ids.has(worker.nodeID) && worker.load) worker.load.cpuPercent = body.cpuPercent;
    }
    app.commit('network');
    return {};
  }, { signedIn: false });
}
