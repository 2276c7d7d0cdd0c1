// The service's rendering of one part of a document, as the preview reads it.
export interface DocumentPage {
  kind: 'pdf' | 'table' | 'word' | 'markdown' | 'text' | (string & {});
  sheets?: { name: string }[];
  columns?: number;
  rows?: string[][];
  html?: string;
  text?: string;
  editable?: boolean;
  truncated?: boolean;
  offset?: number;
  nextOffset?: number;
  warnings?: string[];
}

export interface FileText {
  text: string;
  revision: string;
}

export interface ChosenCell {
  label: string;
  text: string;
}
