// React's `memo` skips a render when the props are unchanged, and a language switch changes no
// props: a memoised view would keep its old language until something else changed. Every memoised
// view of the page goes through this one helper, which subscribes it to the language as well.
import { memo, type FunctionComponent, type NamedExoticComponent, type ReactNode } from 'react';

import { useLanguage } from './use-language';

export function memoLocalised<P extends object>(
  render: (props: P) => ReactNode,
  same?: (previous: Readonly<P>, next: Readonly<P>) => boolean,
): NamedExoticComponent<P> {
  const Localised: FunctionComponent<P> = (props) => {
    useLanguage();
    return render(props);
  };
  Localised.displayName = render.name || 'Localised';
  return memo(Localised, same);
}
