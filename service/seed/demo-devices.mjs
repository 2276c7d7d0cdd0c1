// The collaboration network around the demonstration workspace: devices found on the local
// network (the paired ones, online or not, one stranger ready to pair and one offline), a Brain this
// device hosts with its Workers, and the discovery service's own diagnostics. A paired device is
// found as itself, so the home page and the devices page show one device the same way.
import { randomUUID } from 'node:crypto';

import { isoTime, makeNode } from '../store/records.mjs';

export function demoDevices({ nowMs, local, paired }) {
  const meetingRoom = makeNode({ name: '会议室主机', icon: 'monitor', trusted: false, nowMs, cores: 12, memoryGiB: 32, load: { cpuPercent: 5, memoryUsedPercent: 33 } });
  meetingRoom.channelReady = false;
  meetingRoom.addresses = ['192.168.1.42'];
  const archive = makeNode({ name: '归档工作站', icon: 'bot', trusted: false, online: false, nowMs, cores: 8, memoryGiB: 16, load: { cpuPercent: 2, memoryUsedPercent: 21 } });
  archive.addresses = ['192.168.1.77'];
  const found = paired.map((node, index) => ({ ...structuredClone(node), addresses: [`192.168.1.${20 + index}`] }));
  const readyPeers = found.filter((node) => node.online);
  const worker = (node) => ({ nodeID: node.id, accepting: node.worker.accepting, hardware: node.worker.hardware, load: node.worker.load, projects: node.worker.projects });
  const brain = {
    id: randomUUID(), name: '研发组 Brain', state: 'established', online: true, hosted: true, masterNodeID: local.id, queueDepth: 0,
    workers: [worker(local), ...readyPeers.map(worker)],
  };
  for (const node of [local, ...paired, ...found]) node.brains = [{ id: brain.id, name: brain.name }];
  return {
    nearby: [...found, meetingRoom, archive],
    pairings: [],
    brains: [brain],
    diagnostics: { lastProbe: { at: isoTime(nowMs), stage: 'verified' }, mdnsActive: true, udpActive: true, incompatibleAnnouncementAt: null },
  };
}
