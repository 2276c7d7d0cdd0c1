// A parsed tree drawn with the page's components: at once when it is small, else a piece a step
// through the drawing queue (tree-pieces.ts), so a long code block or list never holds the page
// while it is drawn. An element too big for one step is drawn by its components around its
// children, which follow in steps; its components see the whole element (a code block's copy
// button copies all of its code). A code block's code is drawn in windows (CodeWindows.tsx). Until
// the last piece is drawn, a hidden mark says the drawing is pending.
import type { Element, Root } from 'hast';
import { toJsxRuntime } from 'hast-util-to-jsx-runtime';
import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { Fragment, jsx, jsxs } from 'react/jsx-runtime';
import type { Components } from 'react-markdown';

import { memoLocalised } from '../../shell/localised-memo';
import { CodeWindows } from './CodeWindows';
import { drawTree, NodesPiece, PendingMark } from './draw-tree';
import { drawingQueue } from './drawing-queue';
import { treePieces, type TreePiece } from './tree-pieces';

const PIECES_TAG = 'markdown-pieces';

/** The element a drawn element stands for: itself, or the whole element whose children follow in steps. */
const wholeElements = new WeakMap<Element, Element>();
const markedPieces = new WeakMap<Element, { pieces: TreePiece[]; code: boolean }>();

export const wholeElement = (element: Element | undefined): Element | undefined => (element && wholeElements.get(element)) ?? element;

interface Drawing {
  searchQuery: string;
  components: Components;
  inView: boolean;
}

const DrawingContext = createContext<Drawing | null>(null);

function PiecesInPlace({ node }: { node?: Element }) {
  const drawing = useContext(DrawingContext)!;
  const marked = markedPieces.get(node!);
  if (marked?.code) return <CodeWindows pieces={marked.pieces} searchQuery={drawing.searchQuery} components={drawing.components} inView={drawing.inView} />;
  return <SteppedPieces pieces={marked?.pieces ?? []} drawing={drawing} />;
}

/** An element drawn by its components around a mark where its children are drawn in steps. */
const ElementInSteps = memoLocalised(function ElementInSteps({ piece, drawing }: { piece: Extract<TreePiece, { element: Element }>; drawing: Drawing }) {
  const shell = useMemo(() => {
    const mark: Element = { type: 'element', tagName: PIECES_TAG, properties: {}, children: [] };
    markedPieces.set(mark, { pieces: piece.pieces, code: piece.code });
    const outer: Element = { ...piece.element, children: [mark] };
    wholeElements.set(outer, wholeElement(piece.element)!);
    return outer;
  }, [piece]);
  const components = useMemo(() => ({ ...drawing.components, [PIECES_TAG]: PiecesInPlace }) as Components, [drawing.components]);
  return (
    <DrawingContext.Provider value={drawing}>
      {toJsxRuntime({ type: 'root', children: [shell] }, { Fragment, jsx, jsxs, components, ignoreInvalidStyle: true, passKeys: true, passNode: true })}
    </DrawingContext.Provider>
  );
});

function SteppedPieces({ pieces, drawing }: { pieces: TreePiece[]; drawing: Drawing }) {
  const [drawn, setDrawn] = useState(1);
  const { inView } = drawing;
  useEffect(() => {
    if (drawn >= pieces.length) return undefined;
    const job = drawingQueue().add({ cost: pieces[drawn]!.cost, run: () => setDrawn((count) => Math.max(count, drawn + 1)) }, inView);
    return () => job.cancel();
  }, [drawn, pieces, inView]);
  const drawnPieces: ReactNode[] = pieces.slice(0, drawn).map((piece, index) =>
    'nodes' in piece ? (
      <NodesPiece key={index} nodes={piece.nodes} searchQuery={drawing.searchQuery} components={drawing.components} />
    ) : (
      <ElementInSteps key={index} piece={piece} drawing={drawing} />
    ),
  );
  return (
    <>
      {drawnPieces}
      {drawn < pieces.length ? <PendingMark /> : null}
    </>
  );
}

interface SteppedTreeProps {
  tree: Root;
  searchQuery: string;
  components: Components;
  /** Puts its steps ahead of others. */
  inView?: boolean;
  /** The language its components draw in. */
  language: string;
}

/** The tree drawn whole when it is small, else in steps. */
export function SteppedTree({ tree, searchQuery, components, inView = false, language }: SteppedTreeProps) {
  const pieces = useMemo(() => treePieces(tree), [tree]);
  const drawing = useMemo(() => ({ searchQuery, components, inView }), [searchQuery, components, inView]);
  // A tree drawn whole is the same elements until what it shows changes: a group of a long reply
  // scrolling in or out of view redraws none of its blocks' elements. The components read the
  // language as they draw, so a new language draws them again.
  const whole = useMemo(() => (pieces ? null : drawTree(tree, searchQuery, components)), [pieces, tree, searchQuery, components, language]);
  if (!pieces) return whole;
  return <SteppedPieces pieces={pieces} drawing={drawing} />;
}
