// An image with a zoom from 50% to 300% inside a scrolling area. 100% is the whole picture fitted
// to the area (a picture smaller than the area keeps its own size), so the preview opens on all of
// it; larger zooms grow the picture's box, so the area scrolls over the enlarged picture.
import { useCallback, useEffect, useRef, useState } from 'react';

import { t } from '../../shell/messages';
import { visibleName } from '../../shell/file-name';

/** The scale at which a picture of the given size fits an area of the given size, at most 1. */
export function fittedScale(picture: { width: number; height: number }, area: { width: number; height: number }): number {
  if (picture.width <= 0 || picture.height <= 0 || area.width <= 0 || area.height <= 0) return 1;
  return Math.min(1, area.width / picture.width, area.height / picture.height);
}

export function ImageViewer({ url, name }: { url: string; name: string }) {
  const [zoom, setZoom] = useState(1);
  const [broken, setBroken] = useState(false);
  const [fitted, setFitted] = useState<{ width: number; height: number } | null>(null);
  const stage = useRef<HTMLDivElement>(null);
  const image = useRef<HTMLImageElement>(null);

  const fit = useCallback(() => {
    const picture = image.current;
    const area = stage.current;
    if (!picture || !area || picture.naturalWidth === 0) return;
    const natural = { width: picture.naturalWidth, height: picture.naturalHeight };
    const room = { width: area.clientWidth, height: Number.parseFloat(getComputedStyle(area).maxHeight) || area.clientHeight };
    const scale = fittedScale(natural, room);
    setFitted({ width: natural.width * scale, height: natural.height * scale });
  }, []);

  useEffect(() => {
    window.addEventListener('resize', fit);
    return () => window.removeEventListener('resize', fit);
  }, [fit]);

  if (broken) return <p className="office-empty">{t('图片无法预览，请下载后打开。')}</p>;
  return (
    <div className="image-viewer">
      <label className="image-viewer-zoom">
        <span>{t('缩放')}</span>
        <input type="range" min={0.5} max={3} step={0.25} value={zoom} onChange={(event) => setZoom(Number(event.target.value))} />
        <output>{Math.round(zoom * 100)}%</output>
      </label>
      <div className="image-viewer-stage" ref={stage}>
        <img
          ref={image}
          src={url}
          alt={visibleName(name)}
          // Until its size is known the picture is held inside the area, never drawn at full size.
          style={fitted ? { width: fitted.width * zoom, height: fitted.height * zoom, maxWidth: 'none' } : { maxWidth: '100%', maxHeight: '100%' }}
          onLoad={fit}
          onError={() => setBroken(true)}
        />
      </div>
    </div>
  );
}
