import { describe, expect, it } from 'vitest';

import { appIdentifier, appVersion, productName } from './identity';

describe('identity', () => {
  it('comes from the one configuration source', () => {
    expect([productName, appVersion, appIdentifier]).toEqual(['Tarnwey', '0.1.35', 'com.tarnwey.desktop']);
  });
});
