// The topology views as the workspace's inspector mounts them. The inspector passes each device's
// telemetry on without reading it, so the views here take it back as the network side made it.
import type {
  LiveTopologyProps as InspectorTopologyProps,
  NodeControlCardProps as InspectorControlCardProps,
} from '../../workspace/mounts/mount-props';
import { LiveTopology } from './LiveTopology';
import { NodeControlCard } from './NodeControlCard';
import { type NodeTelemetry, nodeStats } from './node-telemetry';

export function InspectorTopology(props: InspectorTopologyProps) {
  return <LiveTopology {...props} telemetryMap={props.telemetryMap as ReadonlyMap<string, NodeTelemetry>} />;
}

export function InspectorControlCard(props: InspectorControlCardProps) {
  const telemetry = (props.telemetry as NodeTelemetry | undefined) ?? nodeStats({ node: props.node, isLocal: false, connected: false });
  return <NodeControlCard {...props} telemetry={telemetry} />;
}
