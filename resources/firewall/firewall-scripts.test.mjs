// Static checks of the two firewall scripts. They run only under Windows PowerShell, which this
// machine lacks, so what can be known without running them is checked here: the lines every run
// depends on, the config members they read, the exit codes the runner maps, commands they must
// never use, and that PowerShell's grammar parses them.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { Language, Parser } from 'web-tree-sitter';

const here = dirname(fileURLToPath(import.meta.url));
const inspectScript = readFileSync(join(here, 'lan-firewall-inspect.ps1'), 'utf8');
const repairScript = readFileSync(join(here, 'lan-firewall-repair.ps1'), 'utf8');

const configKeys = ['action', 'allowPublic', 'key', 'port', 'processId', 'program'];
const forbidden = [
  'Invoke-Expression', 'iex', 'Start-Process', 'Invoke-WebRequest', 'Invoke-RestMethod', 'Out-File', 'Set-Content',
  'Add-Content', 'New-Item', 'Remove-Item', 'Add-Type', '[IO.File]', 'Set-NetFirewallProfile',
];
const moduleLine = (name) => `Import-Module "$PSHOME\\Modules\\${name}\\${name}.psd1" -ErrorAction Stop`;
const required = {
  common: ["$ErrorActionPreference = 'Stop'", "$ProgressPreference = 'SilentlyContinue'", moduleLine('NetSecurity')],
  inspect: [
    '[Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false)',
    moduleLine('NetConnection'),
    moduleLine('NetTCPIP'),
    'ConvertTo-Json -Depth 5 -Compress',
  ],
  repair: [
    '# $config is a Base64 JSON literal supplied by the desktop executable, never a script path or a command from the page.',
    '# No files are executed or written.',
    'exit (Invoke-TarnweyManagedRules)',
  ],
};

const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Every fault found in `text`, a script of `kind` ("inspect" or "repair"); none for a sound one.
function scriptFaults(text, kind) {
  const faults = [];
  const lines = text.split('\n').map((line) => line.trim());
  for (const line of [...required.common, ...required[kind]]) {
    if (!lines.some((candidate) => candidate.includes(line))) faults.push(`missing line: ${line}`);
  }
  if (kind === 'repair' && lines.filter((line) => line).at(-1) !== 'exit (Invoke-TarnweyManagedRules)') {
    faults.push('the repair script does not end with its exit');
  }
  for (const [, member] of text.matchAll(/\$config\.([A-Za-z_][A-Za-z0-9_]*)/g)) {
    if (!configKeys.includes(member)) faults.push(`unknown config member: ${member}`);
  }
  for (const word of forbidden) {
    const pattern = new RegExp(`(?<![A-Za-z0-9_-])${escapeRegExp(word)}(?![A-Za-z0-9_-])`, 'i');
    if (pattern.test(text)) faults.push(`forbidden: ${word}`);
  }
  if (kind === 'repair') {
    const codes = [...text.matchAll(/\breturn\s+(\d+)\b/g)].map((match) => Number(match[1]));
    const distinct = [...new Set(codes)].sort((a, b) => a - b);
    if (JSON.stringify(distinct) !== '[0,12,13,14]') faults.push(`exit codes ${JSON.stringify(distinct)}`);
  }
  return faults;
}

test('both scripts carry their required lines and nothing forbidden', () => {
  assert.deepEqual(scriptFaults(inspectScript, 'inspect'), []);
  assert.deepEqual(scriptFaults(repairScript, 'repair'), []);
});

test('the checks catch planted faults', () => {
  const planted = [
    [inspectScript.replace("$ProgressPreference = 'SilentlyContinue'", ''), 'missing line'],
    [inspectScript.replace('-Depth 5 -Compress', '-Compress'), 'missing line'],
    [repairScript.replace('$config.key', '$config.Key2'), 'unknown config member: Key2'],
    [repairScript + '\nIEX $x\n', 'forbidden: iex'],
    [repairScript.replace('| Out-Null', '| out-file x'), 'forbidden: Out-File'],
    [inspectScript + '\n[io.file]::ReadAllText("x")\n', 'forbidden: [IO.File]'],
    [repairScript.replace('return 13', 'return 15'), 'exit codes'],
    [repairScript.replace('exit (Invoke-TarnweyManagedRules)', 'Invoke-TarnweyManagedRules'), 'missing line'],
  ];
  for (const [text, fault] of planted) {
    const kind = text.includes('Invoke-TarnweyManagedRules') ? 'repair' : 'inspect';
    assert.ok(scriptFaults(text, kind).some((found) => found.startsWith(fault)), fault);
  }
  // Whole words only: longer names that contain a forbidden one are fine.
  const longerNames = '$iexample = Get-NetFirewallRule | Remove-NetFirewallRule\n';
  assert.deepEqual(scriptFaults(longerNames + repairScript, 'repair'), []);
});

test("PowerShell's grammar parses both scripts without an error or a missing node", async () => {
  const require = createRequire(import.meta.url);
  await Parser.init();
  const language = await Language.load(require.resolve('tree-sitter-powershell/tree-sitter-powershell.wasm'));
  const parser = new Parser();
  parser.setLanguage(language);
  const problems = (source) => {
    const found = [];
    const visit = (node) => {
      if (node.isError || node.isMissing) found.push(`${node.type} at ${node.startPosition.row + 1}:${node.startPosition.column}`);
      for (const child of node.children) visit(child);
    };
    visit(parser.parse(source).rootNode);
    return found;
  };
  assert.deepEqual(problems(inspectScript), []);
  assert.deepEqual(problems(repairScript), []);
  // The grammar does report a broken script.
  assert.notDeepEqual(problems(repairScript.replace('catch {', 'catch {{')), []);
});
