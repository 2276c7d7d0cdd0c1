// An image with a zoom from 50% to 300%, scaled from its top left corner inside a scrolling area.
import { useState } from 'react';

import { t } from '../../shell/messages';
import { visibleName } from '../../shell/file-name';

export function ImageViewer({ url, name }: { url: string; name: string }) {
  const [zoom, setZoom] = useState(1);
  const [broken, setBroken] = useState(false);
  if (broken) return <p className="office-empty">{t('图片无法预览，请下载后打开。')}</p>;
  return (
    <div className="image-viewer">
      <label className="image-viewer-zoom">
        <span>{t('缩放')}</span>
        <input type="range" min={0.5} max={3} step={0.25} value={zoom} onChange={(event) => setZoom(Number(event.target.value))} />
        <output>{Math.round(zoom * 100)}%</output>
      </label>
      <div className="image-viewer-stage">
        <img src={url} alt={visibleName(name)} style={{ transform: `scale(${zoom})`, transformOrigin: '0 0' }} onError={() => setBroken(true)} />
      </div>
    </div>
  );
}
