// Diff text lines, added and removed lines and hunk headers marked.
export function DiffLines({ lines }: { lines: readonly string[] }) {
  return (
    <pre className="diff-lines">
      {lines.map((line, index) => {
        const tone = line.startsWith('@@') ? 'hunk' : line.startsWith('+') && !line.startsWith('+++') ? 'added' : line.startsWith('-') && !line.startsWith('---') ? 'removed' : '';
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
