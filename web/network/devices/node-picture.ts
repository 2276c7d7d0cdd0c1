// Turns a chosen picture into the small data address a device profile carries: the largest centred
// square, 64 × 64, WebP at 0.75 and then 0.35. A web view that cannot encode WebP answers another
// type from the canvas; JPEG at the same qualities is used then, which the profile check admits.
import { t } from '../../shell/messages';
import { NODE_PICTURE_LIMIT } from '../node-profile';

export const NODE_PICTURE_BYTES_LIMIT = 5_242_880;
export const NODE_PICTURE_TYPES = ['image/png', 'image/jpeg', 'image/webp'] as const;
const SIDE = 64;
const QUALITIES = [0.75, 0.35] as const;

export class NodePictureError extends Error {}

/** Refused before decoding: wrong type or over 5 MiB. */
export function nodePictureRefusal(file: Pick<File, 'type' | 'size'>): string | null {
  if (!(NODE_PICTURE_TYPES as readonly string[]).includes(file.type) || file.size > NODE_PICTURE_BYTES_LIMIT) {
    return t('请选择 5 MB 以内的 PNG、JPEG 或 WebP 图片。');
  }
  return null;
}

export interface PictureCanvas {
  draw: (image: ImageBitmap) => void;
  encode: (type: string, quality: number) => string;
}

function browserCanvas(): PictureCanvas {
  const canvas = document.createElement('canvas');
  canvas.width = SIDE;
  canvas.height = SIDE;
  return {
    draw(image) {
      const side = Math.min(image.width, image.height);
      const context = canvas.getContext('2d');
      if (!context) throw new NodePictureError(t('无法读取图片。'));
      context.drawImage(image, (image.width - side) / 2, (image.height - side) / 2, side, side, 0, 0, SIDE, SIDE);
    },
    encode: (type, quality) => canvas.toDataURL(type, quality),
  };
}

/** Picks WebP, or JPEG where the canvas answered another type for WebP. */
export function encodeSmallPicture(canvas: PictureCanvas): string {
  let type = 'image/webp';
  for (const quality of QUALITIES) {
    let data = canvas.encode(type, quality);
    if (!data.startsWith('data:image/webp;')) {
      type = 'image/jpeg';
      data = canvas.encode(type, quality);
    }
    if (data.length <= NODE_PICTURE_LIMIT) return data;
  }
  throw new NodePictureError(t('图片细节过多，请换一张更简单的图片。'));
}

export async function nodePictureFromFile(file: File, canvas: PictureCanvas = browserCanvas()): Promise<string> {
  let image: ImageBitmap;
  try {
    image = await createImageBitmap(file);
  } catch (failure) {
    throw new NodePictureError(failure instanceof Error && failure.message ? failure.message : t('无法读取图片。'));
  }
  try {
    canvas.draw(image);
  } finally {
    image.close();
  }
  return encodeSmallPicture(canvas);
}
