// The English table has no plural forms, so each row whose wording is ours must read right for any
// number it is given (a row whose English is fixed word for word keeps it, even where it reads
// "1 queued tasks"), and no Chinese punctuation may be left in it.
import { afterEach, describe, expect, it } from 'vitest';

import { i18n, t, uiMessagesEn } from './messages';
import { fixedInterfaceEnglish } from './test-support/fixed-english';

type Table = Readonly<Record<string, string>>;

const SLOT = /\{\{\s*([A-Za-z0-9_]+)\s*\}\}/g;
// Slots that always hold a number, whatever text surrounds them.
const NUMBER_NAMES = ['count', 'done', 'total', 'current', 'checks', 'n', 'number', 'used', 'limit', 'length', 'running', 'steps', 'stages'];
// A slot also holds a number where the Chinese counts with it: a measure word or unit after it
// ("{{value1}} 个", "{{value1}} 项", "{{length}} 字符"), or "第" before it ("第 {{value1}} 位").
const COUNTED_AFTER = /\{\{\s*([A-Za-z0-9_]+)\s*\}\}\s*(?:个|项|条|次|轮|台|份|位|名|行|页|张|种|步|组|处|字符|字节|秒|分钟|小时|天|周)/g;
const ORDINAL_BEFORE = /第\s*\{\{\s*([A-Za-z0-9_]+)\s*\}\}/g;

/** The slots of a key that a number fills. */
function numberSlots(key: string): Set<string> {
  const slots = new Set<string>();
  for (const [, name] of key.matchAll(SLOT)) if (NUMBER_NAMES.includes(name!)) slots.add(name!);
  for (const pattern of [COUNTED_AFTER, ORDINAL_BEFORE]) for (const [, name] of key.matchAll(pattern)) slots.add(name!);
  return slots;
}

// "1 files", "1 handoffs", "1 active tasks": a plural noun right after the number.
const PLURAL_AFTER_ONE = /\b1 (?:[a-z-]+ ){0,2}?[a-z-]*[^s\W]s\b/;
const CHINESE_PUNCTUATION = /[：，；。、（）「」！？]/;

const fixedKeys = new Set(fixedInterfaceEnglish.map(([chinese]) => chinese));
/** The rows whose English wording is ours to choose. */
const ownWording: Table = Object.fromEntries(Object.entries(uiMessagesEn).filter(([key]) => !fixedKeys.has(key)));

/** The rows of a table that read wrong with 1 in every slot a number fills, as [key, filled English]. */
function pluralFaults(table: Table): [string, string][] {
  return Object.entries(table)
    .map(([key, english]): [string, string, Set<string>] => [key, english, numberSlots(key)])
    .filter(([, , slots]) => slots.size > 0)
    .map(([key, english, slots]): [string, string] => [key, english.replace(SLOT, (_, name: string) => (slots.has(name) ? '1' : 'X'))])
    .filter(([, filled]) => PLURAL_AFTER_ONE.test(filled));
}

describe('the English message table', () => {
  afterEach(async () => {
    await i18n.changeLanguage('zh-CN');
  });

  it('reads right for a count of 1 in every row with a number slot', () => {
    expect(pluralFaults(ownWording)).toEqual([]);
  });

  it('holds no Chinese punctuation', () => {
    expect(Object.entries(uiMessagesEn).filter(([, english]) => CHINESE_PUNCTUATION.test(english))).toEqual([]);
  });

  // Each row put back to a wording that says "1 … things": the check over the whole table finds it,
  // whichever slot the number fills.
  it.each([
    ['{{value1}} 个未结束任务', '{{value1}} unfinished tasks'],
    ['发现 {{value1}} 个在线签名节点', '{{value1}} signed nodes online'],
    ['当前等待 {{value1}} 项。这是统计值，不是预计开始时间。', '{{value1}} items waiting now. This is a count, not an expected start time.'],
    ['{{count}} 项', '{{count}} items'],
    ['加入后共 {{length}} 字符，超过 {{limit}} 字符限制；原草稿已保留。', 'That would make {{length}} characters; the draft was kept.'],
    ['当前候选第 {{value1}} 位', 'Position {{value1}} among candidates'],
  ])('finds %j when its English reads %j', (key, wrong) => {
    expect(ownWording).toHaveProperty([key]);
    expect(pluralFaults({ ...ownWording, [key]: wrong }).map(([found]) => found)).toEqual([key]);
  });

  // Rows whose slots hold names or texts are left alone, even when those read like plurals.
  it.each([
    ['移除 {{value1}}', 'Remove {{value1}} files'],
    ['上传 {{name}}', 'Uploads {{name}}'],
  ])('leaves %j alone, where no number fills the slot', (key, wording) => {
    expect(pluralFaults({ [key]: wording })).toEqual([]);
  });

  it.each([
    ['{{value1}} 个未结束任务', { value1: 1 }, 'Unfinished tasks: 1'],
    ['发现 {{value1}} 个在线签名节点', { value1: 1 }, 'Signed nodes online: 1'],
    ['当前等待 {{value1}} 项。这是统计值，不是预计开始时间。', { value1: 1 }, 'Waiting now: 1. This is a count, not an expected start time.'],
    ['{{value1}} 个在线，{{value2}} 个离线', { value1: 1, value2: 2 }, '1 online, 2 offline'],
    ['在线节点', {}, 'Online, this device included'],
    ['需审批', {}, 'Needs approval'],
    ['搜索会话', {}, 'Search'],
    ['自动删除：{{date}}', { date: 'Mar 15, 2027' }, 'Will be deleted on: Mar 15, 2027'],
  ])('shows %j in English as the page fills it', async (key, values, english) => {
    await i18n.changeLanguage('en');
    expect(t(key, values)).toBe(english);
  });
});
