// The rail and its polling hook; the knowledge views report their work through the local service,
// and the rail shows it under its knowledge entry.
export { NodeActivityPanel, type NodeActivityPanelProps } from './NodeActivityPanel';
export { useNodeActivity } from './use-node-activity';
export type { LocalFileActivitySource, NodeActivityResult, NodeActivitySnapshot } from './node-activity-records';
