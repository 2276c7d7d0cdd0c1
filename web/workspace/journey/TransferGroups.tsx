// The file transfers of a journey, one card per route, peer and direction.
import type { Journey } from './journey';
import type { FileRoute, FileTransfer } from './transfers';

export interface TransferGroupsProps {
  files: readonly FileTransfer[];
  journey: Journey;
  nodeName: (id: string) => string;
  routeName?: (route: FileRoute) => string | undefined;
}

export function TransferGroups({ files, journey }: TransferGroupsProps) {
  const groups = journey.groups.filter((group) => group.transferKeys.some((key) => files.some((file) => file.key === key)));
  if (groups.length === 0) return null;
  return <div className="journey-transfer-groups" />;
}
