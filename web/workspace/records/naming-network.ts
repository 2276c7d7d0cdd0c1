// The network snapshot changes at every reload (its load and queue samples carry the time they
// were taken), but the conversation list reads only how it names things: each device's id, name
// and remark, and the projects its worker offers. Views that only name things hold on to the
// network they were drawn with while those stay the same, so a reload does not work out the
// directories, groups and rows of thousands of conversations again.
import { useMemo } from 'react';

import type { NetworkSnapshot, Node } from '../../records/network';

type NamingSource = Pick<NetworkSnapshot, 'local' | 'paired' | 'nearby'>;

// Snapshots are never changed in place: one text per snapshot, however often the views that read
// it draw between two reloads.
const signatures = new WeakMap<NamingSource, string>();

/** What of the network names devices and their projects, as one comparable text. */
export function namingSignature(network: NamingSource): string {
  const known = signatures.get(network);
  if (known !== undefined) return known;
  const nodes = [network.local, ...(network.paired ?? []), ...(network.nearby ?? [])].filter((node): node is Node => Boolean(node));
  const signature = JSON.stringify(
    nodes.map((node) => [node.id, node.name, node.remark ?? null, (node.worker?.projects ?? []).map((project) => [project.id, project.name])]),
  );
  signatures.set(network, signature);
  return signature;
}

/** The network this view was last drawn with, while the names it reads are unchanged. */
export function useNamingNetwork<T extends NamingSource>(network: T): T {
  const signature = namingSignature(network);
  // Keyed on the names alone on purpose: the samples that change at every reload are not read.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => network, [signature]);
}
