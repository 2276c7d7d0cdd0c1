// The activity lines whose detail is open. The transcript asks whether it holds one on every scroll
// and every growth of a streamed reply; kept here, the answer costs the few open lines rather than
// a search of every element the conversation has drawn.
import { type RefObject, useLayoutEffect } from 'react';

const openLines = new Set<Element>();

/** Counts `line` as open while `expanded`: from the commit that shows it open until it closes or goes. */
export function useOpenActivityLine(line: RefObject<Element | null>, expanded: boolean): void {
  useLayoutEffect(() => {
    const element = line.current;
    if (!expanded || !element) return undefined;
    openLines.add(element);
    return () => void openLines.delete(element);
  }, [line, expanded]);
}

/** Whether `container` holds an activity line whose detail is open. */
export function holdsOpenActivity(container: Element): boolean {
  for (const line of openLines) if (container.contains(line)) return true;
  return false;
}
