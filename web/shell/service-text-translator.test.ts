import { describe, expect, it } from 'vitest';

import { TEMPLATE_TEXT_LIMIT, createServiceTextTranslator } from './service-text-translator';

const ui = {
  发送中: 'Sending',
  健康: 'Healthy',
  '共 {{count}} 项': '{{count}} items',
  '任务 {{name}} 已完成': 'Task {{name}} finished',
  '{{a}}：{{b}}': '{{a}}: {{b}}',
  '目标已存在': 'Destination exists',
};
const service = {
  正在发送: 'Sending',
  '目标已存在': 'The target already exists',
  '引擎状态：{{value1}}': 'Engine state: {{value1}}',
  '进度 {{done}}/{{total}}': 'Progress {{done}} of {{total}}',
  '{{who}} 说 {{what}}': '{{who}} said {{what}}',
};
const translator = createServiceTextTranslator(ui, service);

describe('translateServiceText', () => {
  it.each([
    ['en', '健康', 'Healthy'],
    ['zh-CN', '健康', '健康'],
    ['zh-CN', 'Healthy', '健康'],
    ['en', 'Healthy', 'Healthy'],
    // An English text shared by several keys maps back to the last of them.
    ['zh-CN', 'Sending', '正在发送'],
    // A key in both tables takes the service's English.
    ['en', '目标已存在', 'The target already exists'],
    ['zh-CN', 'The target already exists', '目标已存在'],
    ['en', '', ''],
    ['zh-CN', '', ''],
    ['en', '谁也不认识的文字', '谁也不认识的文字'],
  ] as const)('in %s, %j gives %j', (language, text, expected) => {
    expect(translator.translate(text, language)).toBe(expected);
  });

  it('gives the empty text for an absent text', () => {
    expect(translator.translate(undefined, 'en')).toBe('');
    expect(translator.translate(null, 'zh-CN')).toBe('');
  });

  it.each([
    ['en', '引擎状态：运行中', 'Engine state: 运行中'],
    ['zh-CN', 'Engine state: idle', '引擎状态：idle'],
    ['en', '进度 3/10', 'Progress 3 of 10'],
    ['zh-CN', 'Progress 3 of 10', '进度 3/10'],
    ['en', '共 7 项', '7 items'],
    // A slot takes line breaks and characters that mean something in a pattern.
    ['en', '任务 a.b*(c)\n第二行 已完成', 'Task a.b*(c)\n第二行 finished'],
    // The whole text must match: a prefix or suffix beyond the template is no match.
    ['en', '前缀 共 7 项', '前缀 共 7 项'],
    ['en', '共 7 项 后缀', '共 7 项 后缀'],
  ] as const)('fills a template: in %s, %j gives %j', (language, text, expected) => {
    expect(translator.translate(text, language)).toBe(expected);
  });

  it('lets the template with the longer literal win when two match', () => {
    // "{{a}}：{{b}}" matches too, but "引擎状态：" is the longer literal part.
    expect(translator.translate('引擎状态：停止', 'en')).toBe('Engine state: 停止');
    // The two-slot service template beats the one with only "：".
    expect(translator.translate('张三 说 你好：世界', 'en')).toBe('张三 said 你好：世界');
  });

  it('leaves a text longer than the limit unchanged even when a template would match', () => {
    const long = `引擎状态：${'很'.repeat(TEMPLATE_TEXT_LIMIT + 1 - '引擎状态：'.length)}`;
    expect(long).toHaveLength(8193);
    expect(translator.translate(long, 'en')).toBe(long);
    const atLimit = long.slice(0, TEMPLATE_TEXT_LIMIT);
    expect(translator.translate(atLimit, 'en')).toBe(`Engine state: ${atLimit.slice('引擎状态：'.length)}`);
  });

  it('still translates a whole entry longer than the limit', () => {
    const longKey = '长'.repeat(TEMPLATE_TEXT_LIMIT + 10);
    const withLong = createServiceTextTranslator({}, { [longKey]: 'Long' });
    expect(withLong.translate(longKey, 'en')).toBe('Long');
    expect(withLong.translate('Long', 'zh-CN')).toBe(longKey);
  });
});
