import { skillMarkdown, skillPreview, yamlScalar } from './skill-markdown';

describe('yamlScalar', () => {
  test.each([
    ['Release checklist', 'Release checklist'],
    ['发布 流程', '发布 流程'],
    ['  padded  ', 'padded'],
    ['two\nlines', 'two lines'],
    ['a-b c#d', "'a-b c#d'"],
    ['-leading', "'-leading'"],
    ['key: value', "'key: value'"],
    ["it's: here", "'it''s: here'"],
    ["'quoted'", "'''quoted'''"],
    ['"double"', `'"double"'`],
    ['#tag', "'#tag'"],
    ['@at', "'@at'"],
    ['`tick', "'`tick'"],
    ['? question', "'? question'"],
    ['[list]', "'[list]'"],
    ['{map}', "'{map}'"],
    ['! tag', "'! tag'"],
    ['% directive', "'% directive'"],
    ['a, b', 'a, b'],
    ['1.5 hours', '1.5 hours'],
  ])('%j → %s', (text, expected) => {
    expect(yamlScalar(text)).toBe(expected);
  });

  // Bare, these would read back as nulls, booleans or numbers.
  test.each([
    '', '   ', '~', 'null', 'Null', 'NULL', 'true', 'True', 'FALSE', 'yes', 'No', 'ON', 'oFf',
    '123', '-7', '+7', '0o17', '0x1F', '1.5', '-.5', '1e3', '2.5E-3', '.inf', '-.Inf', '.NaN',
  ])('%j is quoted', (text) => {
    expect(yamlScalar(text)).toBe(`'${text.trim()}'`);
  });
});

describe('skillMarkdown and skillPreview', () => {
  test('front matter, then the trimmed body with normalised line breaks', () => {
    expect(skillMarkdown({ name: '-x', description: "a: 'b'", body: '\r\n# T\r\nline\r\n\r\n' })).toBe(
      "---\nname: '-x'\ndescription: 'a: ''b'''\n---\n\n# T\nline\n",
    );
  });

  test('blank name and summary get their placeholders', () => {
    expect(skillPreview({ name: '  ', description: '', body: 'b' })).toBe('---\nname: Skill\ndescription: Skill draft\n---\n\nb\n');
  });
});
