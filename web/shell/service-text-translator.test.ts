import { describe, expect, it } from 'vitest';

import {
  TEMPLATE_TEXT_LIMIT,
  compileWholeTextPattern,
  createServiceTextTranslator,
  matchWholeText,
  type MatchMeter,
} from './service-text-translator';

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

  it('reads its tables on the first text translated, not when it is made', () => {
    // The page makes its translator while its script runs, before the loading screen is drawn.
    const read: string[] = [];
    const watched = (name: string, table: Record<string, string>) =>
      new Proxy(table, {
        ownKeys: (target) => {
          read.push(name);
          return Reflect.ownKeys(target);
        },
      });
    const lazy = createServiceTextTranslator(watched('ui', ui), watched('service', service));
    expect(read).toEqual([]);
    expect(lazy.translate('任务 同步 已完成', 'en')).toBe('Task 同步 finished');
    expect(lazy.translate('进度 1/2', 'en')).toBe('Progress 1 of 2');
    expect(read).toEqual(['ui', 'service']);
  });

  it('still translates a whole entry longer than the limit', () => {
    const longKey = '长'.repeat(TEMPLATE_TEXT_LIMIT + 10);
    const withLong = createServiceTextTranslator({}, { [longKey]: 'Long' });
    expect(withLong.translate(longKey, 'en')).toBe('Long');
    expect(withLong.translate('Long', 'zh-CN')).toBe(longKey);
  });
});

describe('whole-text patterns', () => {
  // What the patterns mean, written as a backtracking expression; only for short texts.
  function reference(template: string, text: string): Record<string, string> | null {
    const slots: string[] = [];
    const source = template
      .split(/(\{\{\w+\}\})/)
      .map((part) => {
        const slot = /^\{\{(\w+)\}\}$/.exec(part);
        if (!slot) return part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
        slots.push(slot[1]!);
        return '([\\s\\S]*?)';
      })
      .join('');
    const match = new RegExp(`^${source}$`).exec(text);
    if (!match) return null;
    const values: Record<string, string> = {};
    slots.forEach((name, index) => {
      if (!(name in values)) values[name] = match[index + 1]!;
    });
    return values;
  }

  it('capture what the shortest leftmost reading captures, for every small template and text', () => {
    // A fixed-seed generator (mulberry32), so every run checks the same cases.
    let seed = 7;
    const random = (below: number) => {
      seed = (seed + 0x6d2b79f5) | 0;
      let mixed = Math.imul(seed ^ (seed >>> 15), 1 | seed);
      mixed = (mixed + Math.imul(mixed ^ (mixed >>> 7), 61 | mixed)) ^ mixed;
      return Math.floor((((mixed ^ (mixed >>> 14)) >>> 0) / 4294967296) * below);
    };
    const pieces = ['a', 'b', 'ab', 'aab', '{{x}}', '{{y}}', '{{z}}', '{{x}}'];
    const differences: string[] = [];
    let matched = 0;
    for (let round = 0; round < 3000; round += 1) {
      const template = Array.from({ length: 1 + random(5) }, () => pieces[random(pieces.length)]).join('');
      const text = Array.from({ length: random(9) }, () => 'ab'[random(2)]).join('');
      const got = matchWholeText(compileWholeTextPattern(template), text);
      if (JSON.stringify(got) !== JSON.stringify(reference(template, text))) differences.push(`${template} / ${text}`);
      if (got) matched += 1;
    }
    expect(differences).toEqual([]);
    // Both outcomes are well represented, or the comparison would prove little.
    expect(matched).toBeGreaterThan(300);
    expect(matched).toBeLessThan(2700);
  });

  const seven = 'a{{value1}}b{{value2}}b{{value3}}b{{value4}}b{{value5}}b{{value6}}b{{value7}}c';
  const hostile = `a${'b'.repeat(8_000)}c`;
  it.each([
    ['covers the text', seven, hostile, { value1: '', value2: '', value3: '', value4: '', value5: '', value6: '', value7: 'b'.repeat(7_994) }],
    ['misses a middle literal', seven.replace('b{{value6}}', 'bx{{value6}}'), hostile, null],
    ['misses the last literal', seven, `${hostile}d`, null],
    ['has a literal that keeps almost matching', '{{value1}}aaab{{value2}}b{{value3}}b{{value4}}b{{value5}}b{{value6}}b{{value7}}', 'a'.repeat(8_000), null],
  ] as const)('take work in proportion to the text when a seven-slot template %s', (_name, template, text, expected) => {
    const meter: MatchMeter = { steps: 0 };
    expect(matchWholeText(compileWholeTextPattern(template), text, meter)).toEqual(expected);
    expect(meter.steps).toBeLessThanOrEqual(3 * text.length);
  });

  it('translate a hostile text by a seven-slot template', () => {
    const table = createServiceTextTranslator({}, { [seven]: 'A{{value7}}|{{value1}}C' });
    expect(table.translate(`a${'b'.repeat(8_000)}c`, 'en')).toBe(`A${'b'.repeat(7_994)}|C`);
    expect(table.translate(`a${'b'.repeat(8_000)}d`, 'en')).toBe(`a${'b'.repeat(8_000)}d`);
  });
});
