import assert from 'node:assert/strict';
import { test } from 'node:test';

import { demoRecords } from './demo.mjs';

test('the demonstration diffs count the lines their patches add and remove', () => {
  const records = demoRecords({ owner: { id: 'owner' }, member: { id: 'member' }, nowMs: Date.UTC(2026, 0, 5), projectDirectory: '/tmp/tarnwey-web' });
  const artifacts = records.tasks.flatMap((task) => task.artifacts ?? []);
  assert.ok(artifacts.length > 0);
  for (const artifact of artifacts) {
    const lines = artifact.patch.split('\n');
    const added = lines.filter((line) => line.startsWith('+') && !line.startsWith('+++')).length;
    const removed = lines.filter((line) => line.startsWith('-') && !line.startsWith('---')).length;
    assert.deepEqual({ additions: artifact.additions, deletions: artifact.deletions }, { additions: added, deletions: removed }, artifact.file);
  }
});
