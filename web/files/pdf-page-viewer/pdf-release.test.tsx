// What a closed PDF preview gives back: the loading task (and with it the document and the worker
// pdf.js started for it) and any page still being drawn.
import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const engine = vi.hoisted(() => ({ tasks: [] as FakeTask[], renders: [] as { cancel: ReturnType<typeof vi.fn> }[] }));

interface FakeTask {
  url: string;
  promise: Promise<unknown>;
  destroy: ReturnType<typeof vi.fn>;
  open: () => void;
}

vi.mock('pdfjs-dist/build/pdf.worker.min.mjs?url', () => ({ default: '/pdf.worker.js' }));
vi.mock('pdfjs-dist/web/pdf_viewer.css', () => ({}));
vi.mock('pdfjs-dist', () => {
  const page = {
    getViewport: ({ scale }: { scale: number }) => ({ width: 600 * scale, height: 800 * scale }),
    // A drawing that never finishes: closing the preview must cancel it.
    render: () => {
      const task = { promise: new Promise(() => {}), cancel: vi.fn() };
      engine.renders.push(task);
      return task;
    },
    streamTextContent: () => new ReadableStream(),
  };
  return {
    GlobalWorkerOptions: {},
    TextLayer: class {
      render() {
        return new Promise(() => {});
      }
      cancel() {}
    },
    getDocument: ({ url }: { url: string }) => {
      let open = () => {};
      const task: FakeTask = {
        url,
        promise: new Promise((resolve) => (open = () => resolve({ numPages: 3, getPage: async () => page }))),
        destroy: vi.fn(async () => {}),
        open: () => open(),
      };
      engine.tasks.push(task);
      return task;
    },
  };
});

const { default: PdfPageViewer } = await import('./PdfPageViewer');

beforeEach(() => {
  engine.tasks.length = 0;
  engine.renders.length = 0;
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => 630 });
  vi.stubGlobal('ResizeObserver', class {
    observe() {}
    disconnect() {}
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  delete (HTMLElement.prototype as { clientWidth?: number }).clientWidth;
});

const viewer = (url: string) => <PdfPageViewer url={url} page={1} changePage={vi.fn()} retry={vi.fn()} />;

describe('a closed PDF preview', () => {
  it('destroys its loading task, which ends the document and its worker, and cancels the page being drawn', async () => {
    const view = render(viewer('/api/a/preview'));
    await act(async () => engine.tasks[0]!.open());
    expect(screen.getByText('/ 3')).toBeTruthy();
    expect(engine.renders).toHaveLength(1);
    view.unmount();
    expect(engine.tasks[0]!.destroy).toHaveBeenCalledTimes(1);
    expect(engine.renders[0]!.cancel).toHaveBeenCalled();
  });

  it('destroys a loading task closed before the document opened', () => {
    const view = render(viewer('/api/a/preview'));
    view.unmount();
    expect(engine.tasks[0]!.destroy).toHaveBeenCalledTimes(1);
  });

  it("destroys the previous file's task when the preview moves to another file", async () => {
    const view = render(viewer('/api/a/preview'));
    await act(async () => engine.tasks[0]!.open());
    view.rerender(viewer('/api/b/preview'));
    expect(engine.tasks.map((task) => [task.url, task.destroy.mock.calls.length])).toEqual([
      ['/api/a/preview', 1],
      ['/api/b/preview', 0],
    ]);
  });
});
