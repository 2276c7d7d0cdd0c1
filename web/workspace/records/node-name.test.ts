import { describe, expect, it } from 'vitest';

import { network, nodeID } from '../../records/test-support/records';
import { nodeLabel, nodeNameOf } from './node-name';

describe('device names', () => {
  it.each([
    [{ name: 'Desk', remark: '  ' }, 'Desk'],
    [{ name: 'Desk', remark: 'office' }, 'Desk（office）'],
    [{ name: 'Desk' }, 'Desk'],
  ])('%j is labelled %s', (node, label) => {
    expect(nodeLabel(node)).toBe(label);
  });

  it('names a known device by its label, an unknown one by its id, and the empty id as this device', () => {
    const snapshot = network();
    const known = snapshot.local!;
    const name = nodeNameOf({ ...snapshot, local: { ...known, remark: 'mine' } });
    expect(name(known.id)).toBe(`${known.name}（mine）`);
    expect(name(nodeID('Q'))).toBe('Node QQQQQQ');
    expect(name('')).toBe('本机');
  });
});
