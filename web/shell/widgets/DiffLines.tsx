// The lines of a unified diff, added and removed lines and hunk headers marked by colour.
export type DiffTone = 'added' | 'removed' | 'hunk' | '';

export function diffTone(line: string): DiffTone {
  if (line.startsWith('@@')) return 'hunk';
  if (line.startsWith('+') && !line.startsWith('+++')) return 'added';
  if (line.startsWith('-') && !line.startsWith('---')) return 'removed';
  return '';
}

export function DiffLines({ lines, className = '' }: { lines: readonly string[]; className?: string }) {
  return (
    <pre className={`diff-lines ${className}`.trim()}>
      {lines.map((line, index) => {
        const tone = diffTone(line);
        return (
          <span key={index} className={`diff-line${tone ? ` is-${tone}` : ''}`}>
            {line}
            {'\n'}
          </span>
        );
      })}
    </pre>
  );
}
