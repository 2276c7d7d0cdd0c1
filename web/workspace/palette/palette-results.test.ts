import { describe, expect, it } from 'vitest';

import { PALETTE_ACTION_IDS, type PaletteEntry, paletteResults } from './palette-results';

const noop = () => undefined;
const action = (id: string, label = id): PaletteEntry => ({ kind: 'action', id, label, disabled: false, run: noop });
const conversation = (id: string, label: string, detail = ''): PaletteEntry => ({ kind: 'conversation', id, label, detail, disabled: false, run: noop });
const draft = (id: string, label: string): PaletteEntry => ({ kind: 'draft', id, label, detail: 'text', disabled: false, run: noop });

const ids = (entries: PaletteEntry[]) => entries.map((entry) => `${entry.kind}:${entry.id}`);

describe('palette results', () => {
  it('never lists owner actions or owner-only entries to another user', () => {
    const entries = [...PALETTE_ACTION_IDS.map((id) => action(id)), { ...conversation('c', 'secret'), ownerOnly: true }];
    const member = ids(paletteResults(entries, '', false));
    for (const id of ['knowledge', 'queue', 'trash', 'project-changes']) expect(member).not.toContain(`action:${id}`);
    expect(member).not.toContain('conversation:c');
    expect(ids(paletteResults(entries, '', true))).toContain('action:trash');
  });

  it('admits only known actions with a label', () => {
    expect(ids(paletteResults([action('unknown'), action('models', '  '), action('models', 'M')], '', true))).toEqual(['action:models']);
  });

  it('lists actions first and at most 40 of 60 conversations', () => {
    const conversations = Array.from({ length: 60 }, (_, index) => conversation(`local:${index}`, `会话 ${index}`));
    const results = paletteResults([...conversations, action('models', '设备与模型')], '', true);
    expect(results).toHaveLength(40);
    expect(results[0]!.id).toBe('models');
    expect(results[1]!.id).toBe('local:0');
  });

  it('lists a draft once, hiding its conversation entry', () => {
    const results = ids(paletteResults([conversation('local:a', 'A'), draft('local:a', 'A'), conversation('local:b', 'B')], '', true));
    expect(results).toEqual(['draft:local:a', 'conversation:local:b']);
  });

  it('needs every term and puts label matches first', () => {
    const entries = [
      conversation('1', 'build notes', 'release plan'),
      conversation('2', 'release build'),
      conversation('3', 'release only'),
      conversation('4', 'ＢＵＩＬＤ release'),
    ];
    expect(ids(paletteResults(entries, '  Release   build ', true))).toEqual(['conversation:2', 'conversation:4', 'conversation:1']);
  });
});
