import { afterEach, describe, expect, it } from 'vitest';

import { currentLanguage, i18n, normalizeLanguage, t, translateServiceText, uiMessagesEn, uiMessagesZh } from './messages';

afterEach(async () => {
  await i18n.changeLanguage('zh-CN');
});

describe('normalizeLanguage', () => {
  it.each([
    ['en', 'en'],
    ['EN', 'en'],
    ['en-US', 'en'],
    ['en_GB', 'en'],
    ['eng', 'zh-CN'],
    ['english', 'zh-CN'],
    ['fr', 'zh-CN'],
    ['zh-CN', 'zh-CN'],
    [null, 'zh-CN'],
    [undefined, 'zh-CN'],
    ['', 'zh-CN'],
    [42, 'zh-CN'],
  ])('%j gives %s', (value, expected) => {
    expect(normalizeLanguage(value)).toBe(expected);
  });
});

describe('the message tables', () => {
  it('map every key to itself in Chinese, in the English table order', () => {
    expect(Object.keys(uiMessagesZh)).toEqual(Object.keys(uiMessagesEn));
    for (const [key, text] of Object.entries(uiMessagesZh)) expect(text).toBe(key);
  });

  it('use exactly the slots of the key in every English text', () => {
    const slots = (text: string) => [...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]).sort();
    const mismatched = Object.entries(uiMessagesEn).filter(([key, english]) => slots(key).join() !== slots(english).join());
    expect(mismatched).toEqual([]);
  });
});

describe('t', () => {
  it.each([
    ['zh-CN', '请求失败', undefined, '请求失败'],
    ['en', '请求失败', undefined, 'Request failed'],
    ['en', '没有这条文字的条目', undefined, '没有这条文字的条目'],
    ['en', 'Tarnwey 无法启动：{{error}}', { error: 'disk full' }, 'Tarnwey could not start: disk full'],
    ['zh-CN', 'Tarnwey 无法启动：{{error}}', { error: '磁盘已满' }, 'Tarnwey 无法启动：磁盘已满'],
    // A value given as undefined empties its slot; a name not given at all stays visible.
    ['en', 'Tarnwey 无法启动：{{error}}', { error: undefined }, 'Tarnwey could not start: '],
    ['en', 'Tarnwey 无法启动：{{error}}', {}, 'Tarnwey could not start: {{error}}'],
    // Values are inserted as they are: escaping is the rendering layer's job.
    ['en', 'Tarnwey 无法启动：{{error}}', { error: '<b>&' }, 'Tarnwey could not start: <b>&'],
    ['en', '未知条目 {{count}} 项', { count: 3 }, '未知条目 3 项'],
    // A key the service sent finds nothing the tables inherited.
    ['en', 'constructor', undefined, 'constructor'],
    ['zh-CN', '__proto__', undefined, '__proto__'],
    ['zh-CN', 'valueOf', undefined, 'valueOf'],
  ] as const)('in %s, %j with %j gives %j', async (language, key, values, expected) => {
    await i18n.changeLanguage(language);
    expect(t(key, values)).toBe(expected);
  });

  it('never reads option names or nesting out of a text or its values', async () => {
    await i18n.changeLanguage('en');
    expect(t('$t(请求失败) {{lng}}', { lng: 'zh-CN' })).toBe('$t(请求失败) zh-CN');
    expect(currentLanguage()).toBe('en');
  });
});

describe('translateServiceText with the shipped tables', () => {
  const sharedKey = '目标文件已存在，请换一个名称；原文件未覆盖。';

  it('prefers the service English for a key both tables hold, while t keeps the interface English', async () => {
    await i18n.changeLanguage('en');
    expect(t(sharedKey)).toBe('The destination already exists. Choose another name; the original was not overwritten.');
    expect(translateServiceText(sharedKey)).toBe(
      'The target file already exists. Choose another name; the original was not overwritten.',
    );
  });

  // An English text several keys share comes back as the last of them in the tables.
  it.each([
    ['Healthy', '健康'],
    ['Sending', '正在发送'],
  ])('gives %j in Chinese as %j', (english, chinese) => {
    expect(translateServiceText(english)).toBe(chinese);
  });

  it('keeps what a slot captured untranslated', async () => {
    await i18n.changeLanguage('en');
    expect(translateServiceText('引擎状态：运行中')).toBe('Engine state: 运行中');
    await i18n.changeLanguage('zh-CN');
    expect(translateServiceText('Engine state: running')).toBe('引擎状态：running');
  });
});
