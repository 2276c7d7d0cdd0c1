// The reference examples package ships no types of its own.
declare module 'commonmark-spec' {
  const corpus: { tests: { markdown: string; html: string; section: string; number: number }[] };
  export default corpus;
}
