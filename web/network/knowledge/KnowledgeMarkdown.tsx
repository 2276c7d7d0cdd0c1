// Knowledge bodies are markdown. The conversation's markdown renderer belongs to the workspace
// transcript; until it is handed in, bodies show as plain preformatted text (never as HTML).
export function KnowledgeMarkdown({ text }: { text: string }) {
  return <div className="knowledge-markdown">{text}</div>;
}
