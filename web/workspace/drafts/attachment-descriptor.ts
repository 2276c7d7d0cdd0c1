// The check of an uploaded attachment's descriptor; a draft keeps an attachment "complete" across a
// reload only when its descriptor is still one the service could have issued.
export { attachmentsReady, isAttachmentDescriptor } from '../../records/attachment-rules';
