import { render } from '@testing-library/react';
import { expect, it } from 'vitest';

import { remoteTask } from '../../records/test-support/records';
import type { ConversationItem } from '../records/conversation-items';
import { ArtifactsPane } from './ArtifactsPane';

it("shows a reordering character in another device's changed-file path as a code", () => {
  const remote = remoteTask({ id: 'remote-task', remoteArtifacts: [{ file: 'invoice\u202Efdp.exe', additions: 1, deletions: 0, patch: '' }] });
  const item = { title: 'T', description: '', createdAt: '', updatedAt: '', sourceNodeID: null, incoming: false, attempts: [], key: 'remote:remote-task', remote } as unknown as ConversationItem;
  const none = () => undefined;
  render(
    <ArtifactsPane current={item} owner reviewProject={undefined} canWrite={false} disabled nodeName={(id) => id}
      onQuoteDiff={none} onOpenFullChanges={none} onAttachFileReference={none} />,
  );
  const text = document.querySelector('.inspector-artifact-card summary')!.textContent!;
  expect(text).not.toContain('\u202E');
  expect(text).toContain('invoice<U+202E>fdp.exe');
});
