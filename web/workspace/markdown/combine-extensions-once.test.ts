import { combineExtensions as combineAnew } from 'micromark-util-combine-extensions';
import type { Extension } from 'micromark-util-types';
import { describe, expect, it } from 'vitest';

import { combineExtensions } from './combine-extensions-once';
import { gfmSyntax } from './gfm-extensions';

describe('the markdown thread combining its syntax extensions', () => {
  const [gfm] = gfmSyntax.micromarkExtensions;
  const noIndentedCode: Extension = { disable: { null: ['codeIndented'] } };

  it('gives one combination for every list of the same extensions, the one the library makes', () => {
    const first = combineExtensions([gfm!, noIndentedCode]);
    expect(combineExtensions([gfm!, noIndentedCode])).toBe(first);
    expect(first).toEqual(combineAnew([gfm!, noIndentedCode]));
  });

  it.each([
    ['in another order', () => [noIndentedCode, gfm!]],
    ['fewer', () => [gfm!]],
    ['none', () => []],
  ])('combines other lists apart: %s', (_case, extensions) => {
    const combined = combineExtensions(extensions());
    expect(combined).not.toBe(combineExtensions([gfm!, noIndentedCode]));
    expect(combined).toEqual(combineAnew(extensions()));
  });
});
