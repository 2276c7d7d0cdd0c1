// How the workspace names a device by its id: its label when the snapshot knows it, else a short
// form of the id, so that work from a device that has not reported yet still reads sensibly.
import { t } from '../../shell/messages';
import type { NetworkSnapshot, Node } from '../../records/network';

/** The device name of a node id ("本机" for an empty id). */
export type NodeNameOf = (nodeID: string) => string;

/** The device's name, with its local remark in full-width parentheses when it has one. */
export function nodeLabel(node: Pick<Node, 'name' | 'remark'>): string {
  const remark = node.remark?.trim();
  return remark ? `${node.name}（${remark}）` : node.name;
}

export function nodeNameOf(network: Pick<NetworkSnapshot, 'local' | 'paired' | 'nearby'>): NodeNameOf {
  const nodes = [network.local, ...(network.paired ?? []), ...(network.nearby ?? [])].filter((node): node is Node => Boolean(node));
  return (nodeID) => {
    if (nodeID === '') return t('本机');
    const node = nodes.find((candidate) => candidate.id === nodeID);
    return node ? nodeLabel(node) : `Node ${nodeID.slice(0, 6)}`;
  };
}
