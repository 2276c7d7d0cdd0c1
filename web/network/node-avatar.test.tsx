import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { NodeAvatar } from './node-avatar';
import { isNodeProfile, isNodeRemark } from './node-profile';
import { formatTokenRate, modelActivityState } from './model-activity';

const png = 'data:image/png;base64,iVBORw0KGgo=';

describe('profile checks', () => {
  it.each([
    [{ name: 'Desk', icon: 'rocket' }, true],
    [{ name: 'Desk', icon: png }, true],
    [{ name: 'Desk', icon: 'data:image/jpeg;base64,AAAA' }, true],
    [{ name: 'Desk', icon: 'data:image/gif;base64,R0lGOD' }, false],
    [{ name: 'Desk', icon: `data:image/png;base64,${'A'.repeat(4_096)}` }, false],
    [{ name: 'Desk', icon: 'data:image/png;base64,AA"onerror=' }, false],
    [{ name: '   ', icon: 'monitor' }, false],
    [{ name: 'a\u0007b', icon: 'monitor' }, false],
    [{ name: 'x'.repeat(81), icon: 'monitor' }, false],
    [[], false],
  ])('%j → %s', (profile, accepted) => {
    expect(isNodeProfile(profile)).toBe(accepted);
  });

  it('counts a remark untrimmed', () => {
    expect(isNodeRemark(`${'x'.repeat(79)} `)).toBe(true);
    expect(isNodeRemark(`${'x'.repeat(80)} `)).toBe(false);
  });
});

describe('NodeAvatar', () => {
  it('shows an accepted picture with its alternative text', () => {
    render(<NodeAvatar icon={png} name="Desk" />);
    expect(screen.getByRole('img', { name: 'Desk的图标' }).getAttribute('src')).toBe(png);
  });

  it.each([
    ['data:image/gif;base64,R0lGOD'],
    [`data:image/png;base64,${'A'.repeat(4_096)}`],
    ['unknown-icon'],
    // Names an object inherits: a device's icon text must never find one of them.
    ['constructor'],
    ['hasOwnProperty'],
    ['valueOf'],
    ['__proto__'],
  ])('draws the monitor icon for %s', (icon) => {
    const { container } = render(<NodeAvatar icon={icon} name="Desk" small />);
    expect(container.querySelector('img')).toBeNull();
    expect(container.querySelector('svg.lucide-monitor')?.getAttribute('width')).toBe('15');
    expect(container.firstElementChild?.className).toBe('node-avatar small');
  });
});

describe('model activity', () => {
  it.each([
    [1_234_567, '1.2m'],
    [1_234, '1.2k'],
    [123.4, '123'],
    [12.34, '12.3'],
  ])('formats %d as %s', (value, text) => {
    expect(formatTokenRate(value)).toBe(text);
  });

  it.each([
    [null, true, 'loading'],
    [null, false, 'unavailable'],
    [{ limited: true, countsComplete: true }, false, 'partial'],
    [{ countsComplete: true, counts: { active: 1 } }, false, 'waiting'],
    [{ countsComplete: true, outputComplete: true, outputTokensPerSecond: 5, counts: { active: 1 } }, false, 'active'],
    [{ countsComplete: true, outputComplete: true, outputTokensPerSecond: 5, counts: {} }, false, 'recent'],
    [{ countsComplete: true, outputComplete: false, outputTokensPerSecond: 5, counts: {} }, false, 'idle'],
  ])('%j while loading %s is %s', (models, loading, state) => {
    expect(modelActivityState(models, loading)).toBe(state);
  });
});
