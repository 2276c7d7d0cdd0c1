// Knowledge bodies are markdown, drawn by the conversation's own renderer (raw HTML skipped, only
// web links live, images as their text).
import { MarkdownMessage } from '../../workspace/markdown/LazyMarkdownMessage';

export function KnowledgeMarkdown({ text }: { text: string }) {
  return (
    <div className="knowledge-markdown">
      <MarkdownMessage text={text} compact />
    </div>
  );
}
