# A container with the Debian package, for batch jobs on Kubernetes and the like.
#   bash scripts/package.sh && podman build -t pictorb -f Containerfile .
#   podman run --rm -v "$PWD:/data" pictorb -i /data/photo.bmp -o /data
FROM docker.io/library/debian:12-slim
COPY build-package/pictorb_*.deb /tmp/
RUN apt-get update \
    && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
       /tmp/pictorb_*.deb fonts-liberation2 fonts-dejavu-core \
    && rm -rf /var/lib/apt/lists/* /tmp/pictorb_*.deb
ENV QT_QPA_PLATFORM=offscreen
ENTRYPOINT ["/usr/bin/pictorbcmd"]
