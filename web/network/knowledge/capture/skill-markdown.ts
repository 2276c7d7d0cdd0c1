// The "SKILL.md" text of a Skill draft: a YAML front matter with name and description, then the
// body. Values are written so that every YAML reader gets back the same text.
import { normaliseLineBreaks } from './capture-text';

const INDICATOR_START = /^[\s\-'":#{}[\],&*!|>%@`?]/;
const LATER_MARK = /[\n:#]/;
// Plain scalars that YAML readers turn into something other than text: the null, boolean,
// integer and float forms of the 1.2 core schema, and 1.1's yes/no/on/off.
const NON_TEXT_SCALAR = new RegExp(
  [
    '~',
    'null',
    'true|false',
    'yes|no|on|off',
    '[-+]?[0-9]+',
    '0o[0-7]+',
    '0x[0-9a-f]+',
    '[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)(e[-+]?[0-9]+)?',
    '[-+]?\\.inf',
    '\\.nan',
  ]
    .map((form) => `(?:${form})`)
    .join('|')
    .replace(/^/, '^(?:')
    .concat(')$'),
  'i',
);

export function yamlScalar(text: string): string {
  const value = text.replace(/\r\n|\r|\n/g, ' ').trim();
  const bare =
    value !== '' && !INDICATOR_START.test(value) && !LATER_MARK.test(value.slice(1)) && !NON_TEXT_SCALAR.test(value);
  return bare ? value : `'${value.replace(/'/g, "''")}'`;
}

export interface SkillText {
  name: string;
  description: string;
  body: string;
}

export function skillMarkdown({ name, description, body }: SkillText): string {
  return `---\nname: ${yamlScalar(name)}\ndescription: ${yamlScalar(description)}\n---\n\n${normaliseLineBreaks(body).trim()}\n`;
}

export function skillPreview(draft: SkillText): string {
  return skillMarkdown({
    name: draft.name.trim() || 'Skill',
    description: draft.description.trim() || 'Skill draft',
    body: draft.body,
  });
}
