import { afterEach, describe, expect, it } from 'vitest';

import { i18n } from '../../shell/messages';
import { approvalModeLabels, taskStateLabel, taskStateLabels } from './labels';

afterEach(async () => {
  await i18n.changeLanguage('zh-CN');
});

describe('task state and approval mode labels', () => {
  it('follow the language at every read', async () => {
    expect(taskStateLabels.waiting_input).toBe('待补充');
    expect(approvalModeLabels.full).toBe('允许任何操作');
    await i18n.changeLanguage('en');
    expect(taskStateLabels.waiting_input).toBe('Needs input');
    expect(approvalModeLabels.full).toBe('Allow any operation');
  });

  it('share one label for review and accepted, and keep the composer order of approval modes', () => {
    expect(taskStateLabels.review).toBe(taskStateLabels.accepted);
    expect(Object.keys(approvalModeLabels)).toEqual(['ask', 'auto', 'full']);
  });

  it('give no label for an unknown state, also not for inherited names', () => {
    expect(taskStateLabel('running')).toBe('执行中');
    expect(taskStateLabel('archived')).toBeUndefined();
    expect(taskStateLabel('toString')).toBeUndefined();
  });
});
