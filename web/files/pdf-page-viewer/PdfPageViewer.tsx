// One page of a PDF at a time, with page navigation, zoom and a selectable text layer. This module
// and pdf.js load only with the first PDF; the engine's worker is an asset of its own.
import { GlobalWorkerOptions, getDocument, type PDFDocumentProxy, type RenderTask, TextLayer } from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';
import 'pdfjs-dist/web/pdf_viewer.css';
import { useEffect, useRef, useState } from 'react';

import { officeErrorText } from '../../shell/api';
import { t } from '../../shell/messages';
import { pageGeometry, typedPage, ZOOMS, type Zoom } from './pdf-geometry';

GlobalWorkerOptions.workerSrc = workerUrl;

const ASSETS = '/api/office-assets/';

export interface PdfPageViewerProps {
  url: string;
  page: number;
  changePage: (page: number) => void;
  retry: () => void;
}

function isCancellation(error: unknown): boolean {
  return (error as { name?: string } | null)?.name === 'RenderingCancelledException' || (error as { name?: string } | null)?.name === 'AbortException';
}

export default function PdfPageViewer({ url, page, changePage, retry }: PdfPageViewerProps) {
  const [document, setDocument] = useState<PDFDocumentProxy | null>(null);
  const [error, setError] = useState('');
  const [zoom, setZoom] = useState<Zoom>('fit');
  const [rendering, setRendering] = useState(false);
  // The page last drawn in full (canvas and text layer), for whoever waits for it.
  const [drawn, setDrawn] = useState(0);
  const [available, setAvailable] = useState(0);
  const [typed, setTyped] = useState(String(page));
  const stageRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const textRef = useRef<HTMLDivElement>(null);

  useEffect(() => setTyped(String(page)), [page]);

  useEffect(() => {
    setError('');
    setDocument(null);
    const task = getDocument({
      url,
      withCredentials: true,
      cMapUrl: `${ASSETS}cmaps/`,
      cMapPacked: true,
      standardFontDataUrl: `${ASSETS}standard_fonts/`,
      wasmUrl: `${ASSETS}wasm/`,
      enableXfa: false,
    });
    let current = true;
    task.promise.then(
      (loaded) => {
        if (current) setDocument(loaded);
      },
      (failure: unknown) => {
        if (!current) return;
        setError(officeErrorText((failure as { name?: string })?.name === 'PasswordException' ? 'office_encrypted' : 'office_invalid'));
      },
    );
    return () => {
      current = false;
      // Destroying the loading task also destroys the document it opened.
      void task.destroy();
    };
  }, [url]);

  useEffect(() => {
    const stage = stageRef.current;
    if (!stage || typeof ResizeObserver !== 'function') return undefined;
    const measure = () => setAvailable(Math.max(1, stage.clientWidth - 30));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(stage);
    return () => observer.disconnect();
  }, [document]);

  useEffect(() => {
    if (!document || (zoom === 'fit' && available === 0)) return undefined;
    let renderTask: RenderTask | null = null;
    let textLayer: TextLayer | null = null;
    let current = true;
    setRendering(true);
    setError('');
    (async () => {
      const pdfPage = await document.getPage(page);
      if (!current) return;
      const base = pdfPage.getViewport({ scale: 1 });
      const geometry = pageGeometry(base, zoom, available, window.devicePixelRatio);
      const viewport = pdfPage.getViewport({ scale: geometry.scale });
      const canvas = canvasRef.current;
      const text = textRef.current;
      if (!canvas || !text) return;
      canvas.width = Math.ceil(geometry.width * geometry.ratio);
      canvas.height = Math.ceil(geometry.height * geometry.ratio);
      canvas.style.width = `${geometry.width}px`;
      canvas.style.height = `${geometry.height}px`;
      text.replaceChildren();
      text.style.setProperty('--scale-factor', String(geometry.scale));
      text.parentElement?.style.setProperty('--scale-factor', String(geometry.scale));
      text.parentElement?.style.setProperty('--total-scale-factor', String(geometry.scale));
      renderTask = pdfPage.render({
        canvas,
        viewport,
        ...(geometry.ratio !== 1 ? { transform: [geometry.ratio, 0, 0, geometry.ratio, 0, 0] } : {}),
      });
      textLayer = new TextLayer({ textContentSource: pdfPage.streamTextContent(), container: text, viewport });
      await Promise.all([renderTask.promise, textLayer.render()]);
      if (!current) return;
      setRendering(false);
      setDrawn(page);
    })().catch((failure: unknown) => {
      if (!current || isCancellation(failure)) return;
      setError(officeErrorText('office_invalid'));
      setRendering(false);
    });
    return () => {
      current = false;
      renderTask?.cancel();
      textLayer?.cancel();
    };
  }, [available, document, page, zoom]);

  const pages = document?.numPages ?? 0;
  return (
    <div className="pdf-viewer">
      <div className="pdf-viewer-controls">
        <button className="button compact" type="button" disabled={!document || page <= 1} onClick={() => changePage(page - 1)}>
          {t('上一页')}
        </button>
        <input
          aria-label={t('页码')}
          inputMode="numeric"
          value={typed}
          disabled={!document}
          onChange={(event) => {
            setTyped(event.target.value);
            const next = typedPage(event.target.value, pages);
            if (next !== null) changePage(next);
          }}
        />
        <span>
          {' / '}
          {document ? pages : '—'}
        </span>
        <button className="button compact" type="button" disabled={!document || page >= pages} onClick={() => changePage(page + 1)}>
          {t('下一页')}
        </button>
        <select aria-label={t('缩放')} value={String(zoom)} onChange={(event) => setZoom(event.target.value === 'fit' ? 'fit' : (Number(event.target.value) as Zoom))}>
          <option value="fit">{t('适应宽度')}</option>
          {ZOOMS.map((value) => (
            <option key={value} value={String(value)}>
              {Math.round(value * 100)}%
            </option>
          ))}
        </select>
        {rendering && document ? <span className="office-loading" aria-busy="true">{t('正在读取…')}</span> : null}
      </div>
      {error ? (
        <p className="office-load-error" role="alert">
          {error}{' '}
          <button className="button compact" type="button" onClick={retry}>
            {t('重试')}
          </button>
        </p>
      ) : (
        <div ref={stageRef} className="pdf-viewer-stage">
          {document ? null : <p className="office-loading" aria-busy="true">{t('正在读取…')}</p>}
          <div className="pdf-page" data-page={page} data-drawn={drawn || undefined}>
            <canvas ref={canvasRef} />
            <div ref={textRef} className="textLayer" />
          </div>
        </div>
      )}
    </div>
  );
}
