import { describe, expect, it } from 'vitest';

import { listChunks } from './list-chunks';

const chunks = (text: string) => listChunks(text, 2, 3);

describe('a long list cut into runs', () => {
  it('cuts a list of one-line items into runs of items, with the number each starts at and the whole list\'s spacing', () => {
    expect(chunks('\n3. a\n1. b\n\n9. c\n1. d\n1. e\n\n')).toEqual({ runs: ['3. a\n1. b', '9. c\n1. d', '1. e'], before: [0, 2, 4], start: 3, loose: true, items: 5 });
    expect(chunks('- a\n- b\n- c\n-\n- [x] e')).toEqual({ runs: ['- a\n- b', '- c\n-', '- [x] e'], before: [0, 2, 4], start: null, loose: false, items: 5 });
  });

  it.each([
    ['a short list', '- a\n- b\n- c'],
    ['a continuation line', '- a\n- b\n  more\n- c\n- d'],
    ['a lazy line', '- a\n- b\nmore\n- c\n- d'],
    ['a thematic break', '- a\n- b\n- - -\n- c\n- d'],
    ['another bullet', '- a\n- b\n* c\n- d\n- e'],
    ['another delimiter', '1. a\n2. b\n3) c\n4. d\n5. e'],
    ['an indented item', '- a\n- b\n - c\n- d\n- e'],
    ['carriage returns', '- a\r\n- b\r\n- c\r\n- d'],
    ['a heading after it', '- a\n- b\n- c\n- d\n# e'],
  ])('leaves a list with %s whole', (_case, text) => {
    expect(chunks(text)).toBeNull();
  });
});
